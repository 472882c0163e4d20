// Which of the lists --from wrote into the network's directory it removes
// again: only the files it wrote, as it wrote them, and only on the word of
// its own record.
#include "quillbrn/runs/kept_lists.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/failing_disk.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::ScratchDirectory;

PosixDisk disk;

const std::string kOld = "the list of December 18\r\n\x1a";
const std::string kNew = "the list of December 25\r\n\x1a";

// Writes in/NAME as --from writes a list, and says what its record keeps.
WrittenList writeList(const std::string& name, int day, const std::string& bytes) {
  const struct stat st = writeFileAtomically(disk, "in/" + name, bytes);
  return {name, day, bytes.size(), contentHash(bytes), fileIdentity(st)};
}

void writeRecord(const std::vector<WrittenList>& lists) {
  writeFileAtomically(disk, "in/quillbrn.lists", writtenListsText(lists));
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The old list goes only while it is the very file quillbrn wrote: the
// same bytes in a new file are the sysop's, and so is a list recorded by
// an older quillbrn, which did not say which file it wrote.
TEST(KeptListsTest, RemovesAnOldListOnlyWhileItIsTheFileWritten) {
  const struct {
    const char* name;
    std::function<void(WrittenList& recorded)> change;
    bool removed;
  } rows[] = {
      {"as quillbrn wrote it", [](WrittenList&) {}, true},
      {"made again with the same bytes",
       [](WrittenList&) {
         std::ofstream("in/copy", std::ios::binary) << kOld;
         fs::rename("in/copy", "in/NODELIST.352");
       },
       false},
      {"modified at another time, the same bytes",
       [](WrittenList& recorded) {
         const timespec times[2] = {
             {recorded.file->modifiedSeconds - 60, 0},
             {recorded.file->modifiedSeconds - 60, 0},
         };
         ASSERT_EQ(::utimensat(AT_FDCWD, "in/NODELIST.352", times, 0), 0);
       },
       false},
      {"changed in place, the same size",
       [](WrittenList&) {
         std::fstream file("in/NODELIST.352", std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4);
         file.put('L');
       },
       false},
      {"recorded by a quillbrn that kept no file's identity",
       [](WrittenList& recorded) { recorded.file.reset(); }, false},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    fs::create_directory("in");
    WrittenList old = writeList("NODELIST.352", 20261218, kOld);
    row.change(old);
    writeRecord({old});
    const std::string before = readAll("in/NODELIST.352");
    const WrittenList written = writeList("NODELIST.359", 20261225, kNew);

    const KeptLists kept = keepNewestWrittenLists(disk, "in", {written}, 1, {});
    EXPECT_EQ(kept.distrusted, "") << row.name;
    EXPECT_EQ(kept.removed, row.removed ? std::vector<std::string>{"in/NODELIST.352"}
                                        : std::vector<std::string>{})
        << row.name;
    EXPECT_EQ(fs::exists("in/NODELIST.352"), !row.removed) << row.name;
    if (!row.removed) {
      EXPECT_EQ(readAll("in/NODELIST.352"), before) << row.name;
    }
    // Removed or not quillbrn's, it is no longer in the record.
    EXPECT_EQ(readAll("in/quillbrn.lists"), writtenListsText({written})) << row.name;
  }
}

// A list the sysop removed by hand holds none of the newest --keep places.
TEST(KeptListsTest, AListThatIsGoneHoldsNoPlace) {
  ScratchDirectory dir;
  fs::create_directory("in");
  const WrittenList first = writeList("NODELIST.352", 20261218, kOld);
  const WrittenList second = writeList("NODELIST.359", 20261225, kNew);
  const WrittenList third = writeList("NODELIST.001", 20270101, "the list of January 1\r\n");
  writeRecord({first, second, third});
  fs::remove("in/NODELIST.359");

  const KeptLists kept = keepNewestWrittenLists(disk, "in", {}, 2, {});
  EXPECT_EQ(kept.removed, std::vector<std::string>{});
  EXPECT_EQ(readAll("in/NODELIST.352"), kOld);
  EXPECT_EQ(readAll("in/quillbrn.lists"), writtenListsText({third, first}));
}

// A list that goes between the sweep of the record and its own removal
// (the sysop cleaning up by hand meanwhile) is dropped from the record as
// gone, not kept there as one still to remove.
TEST(KeptListsTest, AListGoneBeforeItsRemovalLeavesTheRecord) {
  ScratchDirectory dir;
  fs::create_directory("in");
  const WrittenList old = writeList("NODELIST.352", 20261218, kOld);
  writeRecord({old});
  const WrittenList written = writeList("NODELIST.359", 20261225, kNew);
  FailingDisk gone(disk);
  gone.fail(DiskCall::kStatus, "NODELIST.352", ENOENT, 2);

  const KeptLists kept = keepNewestWrittenLists(gone, "in", {written}, 1, {});
  EXPECT_EQ(gone.failures(), 1);
  EXPECT_EQ(kept.removed, std::vector<std::string>{});
  EXPECT_EQ(readAll("in/quillbrn.lists"), writtenListsText({written}));
}

// A record other users can write is not quillbrn's word: it is named, left
// as it is, and nothing is removed on it, however well it names a list.
TEST(KeptListsTest, TakesNoRecordOthersCanWrite) {
  const struct {
    mode_t mode;
    const char* why;
  } rows[] = {
      {0664, "users other than its owner can write to it (mode 0664)"},
      {0646, "users other than its owner can write to it (mode 0646)"},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    fs::create_directory("in");
    writeRecord({writeList("NODELIST.352", 20261218, kOld)});
    ASSERT_EQ(::chmod("in/quillbrn.lists", row.mode), 0);
    const std::string record = readAll("in/quillbrn.lists");
    const WrittenList written = writeList("NODELIST.359", 20261225, kNew);

    const KeptLists kept = keepNewestWrittenLists(disk, "in", {written}, 1, {});
    EXPECT_EQ(kept.distrusted, std::string("in/quillbrn.lists is not quillbrn's own: ") + row.why +
                                   "; quillbrn removes no list on its word and leaves it as it "
                                   "is (remove it, and the next run starts a record of its own)");
    EXPECT_EQ(kept.removed, std::vector<std::string>{});
    EXPECT_EQ(readAll("in/NODELIST.352"), kOld);
    EXPECT_EQ(readAll("in/quillbrn.lists"), record);
  }
}

TEST(KeptListsTest, TakesNoRecordOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the record to another user needs root";
  ScratchDirectory dir;
  fs::create_directory("in");
  writeRecord({writeList("NODELIST.352", 20261218, kOld)});
  ASSERT_EQ(::chown("in/quillbrn.lists", 65534, 65534), 0);
  const KeptLists kept =
      keepNewestWrittenLists(disk, "in", {writeList("NODELIST.359", 20261225, kNew)}, 1, {});
  EXPECT_EQ(kept.distrusted,
            "in/quillbrn.lists is not quillbrn's own: it belongs to user 65534; quillbrn removes "
            "no list on its word and leaves it as it is (remove it, and the next run starts a "
            "record of its own)");
  EXPECT_EQ(kept.removed, std::vector<std::string>{});
  EXPECT_EQ(readAll("in/NODELIST.352"), kOld);
}

// Whatever the umask, the record quillbrn writes is its own by the next
// run's rules.
TEST(KeptListsTest, ItsOwnRecordIsWrittenSoItIsTrusted) {
  ScratchDirectory dir;
  fs::create_directory("in");
  const mode_t previous = ::umask(0);
  const WrittenList old = writeList("NODELIST.352", 20261218, kOld);
  const KeptLists first = keepNewestWrittenLists(disk, "in", {old}, 1, {});
  struct stat st {};
  ASSERT_EQ(::stat("in/quillbrn.lists", &st), 0);
  ::umask(previous);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(first.distrusted, "");
  const KeptLists second =
      keepNewestWrittenLists(disk, "in", {writeList("NODELIST.359", 20261225, kNew)}, 1, {});
  EXPECT_EQ(second.distrusted, "");
  EXPECT_EQ(second.removed, std::vector<std::string>{"in/NODELIST.352"});
}

}  // namespace
}  // namespace hrmd::quillbrn
