// The builder's archive reader over arbitrary files: a plain file, a
// damaged or hostile archive, or a bomb must give a list within the bounds
// or one clear refusal, never a crash or an unbounded unpacking.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/report/build_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hrmd::quillbrn;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const ListFile file = listFileFrom("NODELIST.Z01", bytes);
    if (!file.member.empty() && file.contents.size() > kMaxMemberBytes) std::abort();
  } catch (const BuildError&) {
  }
  return 0;
}
