// Difference files and the chain of a --from directory, as the file echo
// brings them from the network. The first byte chooses:
//   even: the rest is a difference file applied to a small fixed list; it
//         gives a new list whose checksum holds, or one refusal;
//   odd:  the rest is up to eight files of a directory, split at "\0|"
//         markers; the planner gives a chain of checked lists from one of
//         them, or one refusal, with each file's trouble told as a note.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/intake/directory_files.h"
#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/node_diff.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/report/build_error.h"

namespace {

using namespace hrmd::quillbrn;

// A fictional list; its first line states its checksum.
std::string fixedList() {
  const std::string body =
      ";S A list for fuzzing\r\n"
      "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
      ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n"
      ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n";
  return ";A Fuzz Nodelist for Friday, January 2, 2026 -- Day number 002 : " +
         checksumText(crc16(body)) + "\r\n" + body + "\x1a";
}

// The most a list of `oldBytes` and a difference file of `diffBytes` can
// make: every line of either, each line end become CR LF, and Ctrl-Z.
size_t madeAtMost(size_t oldBytes, size_t diffBytes) {
  return 2 * (oldBytes + diffBytes) + 4;
}

// A new list must be whole lines ended by CR LF, then Ctrl-Z, with the
// checksum its first line states, and no longer than it could be made.
void checkNewList(const std::string& list, size_t bound) {
  if (list.size() < 3 || list.back() != '\x1a' || list.compare(list.size() - 3, 2, "\r\n") != 0 ||
      list.size() > bound || !checkNodeList(list).matches()) {
    std::abort();
  }
}

class MemoryFiles : public ChainFiles {
 public:
  explicit MemoryFiles(std::string_view rest) {
    for (int n = 0; n < 8 && !rest.empty(); ++n) {
      const size_t at = rest.find(std::string_view("\0|", 2));
      const std::string path = "in/NODEDIFF.00" + std::to_string(n);
      files_[path] = std::string(rest.substr(0, at));
      rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 2);
    }
  }
  std::vector<std::string> paths() const override {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files_) paths.push_back(path);
    return paths;
  }
  ChainInput read(const std::string& path) const override {
    return chainInputFrom(path, files_.at(path));
  }
  std::string readWhole(const ChainInput& input) const override {
    return listFileFrom(input.path, files_.at(input.path)).contents;
  }
  size_t totalBytes() const {
    size_t total = 0;
    for (const auto& [path, bytes] : files_) total += bytes.size();
    return total;
  }

 private:
  std::map<std::string, std::string> files_;
};

void planFrom(std::string_view rest) {
  const MemoryFiles files(rest);
  size_t notes = 0;
  ChainPlan plan;
  try {
    plan = planChain(files, "in", [&](const ChainNote& note) {
      if (note.text.empty()) std::abort();
      ++notes;
    });
  } catch (const BuildError&) {
    return;
  }
  if (plan.startName.rfind("in/NODEDIFF.00", 0) != 0 || plan.startList.empty()) std::abort();
  if (plan.steps.size() > files.paths().size() - 1) std::abort();
  // Each list is made from the one before it and a file of the directory.
  const std::string* before = &plan.startList;
  for (const ChainStep& step : plan.steps) {
    if (step.path.rfind("in/NODELIST.", 0) != 0) std::abort();
    checkNewList(step.list, madeAtMost(before->size(), files.totalBytes()));
    before = &step.list;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 1) {
    planFrom(rest);
    return 0;
  }
  static const std::string kOld = fixedList();
  try {
    const std::string list = applyNodeDiff(kOld, rest, "NODELIST.002", "NODEDIFF.009");
    checkNewList(list, madeAtMost(kOld.size(), rest.size()));
  } catch (const BuildError&) {
  }
  return 0;
}
