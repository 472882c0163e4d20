/*
 * Follows a directory of full lists and weekly difference files to the database made of it, at
 * three depths: the date in a header line, the plan made from files held in memory, and whole runs
 * of quillbrn --from in a scratch directory. The weeks come from shared helpers, where weekDiff(w)
 * turns the list of week w - 1 into weekList(w), and small functions build the expected output
 * from the same data. Many tests run twice in one directory, because what a run leaves there (the
 * lists it wrote, its record of them, the record beside the database) decides what the next one
 * does.
 */
#include "quillbrn/intake/list_chain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "quillbrn/archive_packer.h"
#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/intake/directory_files.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/build_record.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/weekly_lists.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using namespace hrmd::testing;

// The date is kept as one number, year, month and day in turn: January 3, 1997 gives 19970103.
// Such numbers sort by age across a year's end, which day numbers do not. A line without a date,
// or with a month that does not exist, gives none; the day number alone is not enough.
TEST(ListDateTest, ReadsTheDateOfTheFirstLine) {
  std::optional<ListDate> date =
      listDate(";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->day, 19970103);
  EXPECT_EQ(date->text, "Friday, January 3, 1997");
  EXPECT_EQ(listDate(";A Our List for December 27, 1996 : 12345")->day, 19961227);
  EXPECT_FALSE(listDate(";A Our List -- Day number 003 : 02616"));
  EXPECT_FALSE(listDate(";A Our List for Smarch 3, 1997"));
}

// The files of a directory "in" in memory. Reading a file named in
// `unreadable`, or reading one of `unreadableWhole` whole, fails as a
// damaged disk would.
class MemoryFiles : public ChainFiles {
 public:
  // The names in `files` are bare and get "in/" put before them, but both sets are looked up by
  // full path, so a caller has to write "in/NODEDIFF.359" there. A bare name would match nothing
  // and its file would read without error.
  MemoryFiles(const Members& files, std::set<std::string> unreadable,
              std::set<std::string> unreadableWhole)
      : unreadable_(std::move(unreadable)), unreadableWhole_(std::move(unreadableWhole)) {
    for (const auto& [name, bytes] : files) files_["in/" + name] = bytes;
  }
  // Paths come in the map's sorted order, whatever order the test listed its files in, so a plan
  // cannot lean on the order given.
  std::vector<std::string> paths() const override {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files_) paths.push_back(path);
    return paths;
  }
  // The first look at a file, from which the planner learns what it is. A path that paths() did
  // not give makes at() throw std::out_of_range, which is no BuildError and so is not taken for a
  // disk failure.
  ChainInput read(const std::string& path) const override {
    if (unreadable_.count(path)) fail(path);
    return chainInputFrom(path, files_.at(path));
  }
  // The second look, at the whole contents. It has its own set of failures because a file may pass
  // the first look and fail this one, as a disk bad further in would have it.
  std::string readWhole(const ChainInput& input) const override {
    if (unreadableWhole_.count(input.path)) fail(input.path);
    return listFileFrom(input.path, files_.at(input.path)).contents;
  }

 private:
  // Throws the same type and form of message as a failed read, "cannot read PATH: reason"; the
  // planner's warning is this text with "; skipped" after it.
  [[noreturn]] static void fail(const std::string& path) {
    throw BuildError("cannot read " + path + ": Input/output error");
  }
  std::map<std::string, std::string> files_;
  std::set<std::string> unreadable_;
  std::set<std::string> unreadableWhole_;
};

// A file that cannot be read is passed over with a warning and the chain
// is planned from the others; with no list left to start from, the plan
// fails after the warnings are told.
TEST(PlanChainTest, AFileThatCannotBeReadIsSkippedWithAWarning) {
  // In the first two rows the loss of one file also strands NODEDIFF.001, whose base was the week
  // of December 25, so two warnings are due. In the second, NODELIST.359 passes its first look and
  // fails when read whole, and the planner has to fall back to the older list. The last row, with
  // no failures, shows that the same files otherwise chain.
  const struct {
    const char* name;
    Members files;
    std::set<std::string> unreadable;
    std::set<std::string> unreadableWhole;
    std::vector<std::string> notes;
    std::string start;  // empty: the plan fails
    size_t steps;
  } rows[] = {
      {"a difference file",
       {{"NODELIST.352", weekList(0)},
        {"NODEDIFF.359", weekDiff(1)},
        {"NODEDIFF.001", weekDiff(2)}},
       {"in/NODEDIFF.359"},
       {},
       {"warning: cannot read in/NODEDIFF.359: Input/output error; skipped",
        "warning: skipped in/NODEDIFF.001: it continues the list of Friday, December 25, 2026, "
        "which is not here (a week may be missing); the database is built from in/NODELIST.352"},
       "in/NODELIST.352",
       0},
      {"the newest list, read whole",
       {{"NODELIST.352", weekList(0)},
        {"NODELIST.359", weekList(1)},
        {"NODEDIFF.001", weekDiff(2)}},
       {},
       {"in/NODELIST.359"},
       {"warning: cannot read in/NODELIST.359: Input/output error; skipped",
        "warning: skipped in/NODEDIFF.001: it continues the list of Friday, December 25, 2026, "
        "which is not here (a week may be missing); the database is built from in/NODELIST.352"},
       "in/NODELIST.352",
       0},
      {"the only list",
       {{"NODELIST.352", weekList(0)}, {"NODEDIFF.359", weekDiff(1)}},
       {},
       {"in/NODELIST.352"},
       {"warning: cannot read in/NODELIST.352: Input/output error; skipped",
        "error: no node list in in could be read; nothing to build from"},
       "",
       0},
      {"nothing: the chain runs on",
       {{"NODELIST.352", weekList(0)}, {"NODEDIFF.359", weekDiff(1)}},
       {},
       {},
       {},
       "in/NODELIST.352",
       1},
  };
  for (const auto& row : rows) {
    std::vector<std::string> notes;
    // Declared outside the try, so that after a throw it is still the empty plan: no start name
    // and no steps, which is what the failing row expects.
    ChainPlan plan;
    try {
      plan = planChain(MemoryFiles(row.files, row.unreadable, row.unreadableWhole), "in",
                       [&](const ChainNote& note) {
                         // Notes are collected as they are told and not read from the plan, so
                         // those given before a throw are kept, and the error is added after them
                         // in the order a sysop would see.
                         notes.push_back((note.warning ? "warning: " : "") + note.text);
                       });
    } catch (const BuildError& e) {
      notes.push_back(std::string("error: ") + e.what());
    }
    EXPECT_EQ(notes, row.notes) << row.name;
    EXPECT_EQ(plan.startName, row.start) << row.name;
    EXPECT_EQ(plan.steps.size(), row.steps) << row.name;
  }
}

// The expected text of a run's first line. For a packed list `name` is archive(member), as in
// in/NODELIST.Z52(NODELIST.352).
std::string startLine(int w, const std::string& name) {
  return "quillbrn: started from " + name + ", the list of " + kWeeks[w].date + "\n";
}

// Whatever the difference file is called, the list it makes is written as in/NODELIST. and the day
// number, so only `diffName` varies with the network's naming.
std::string appliedLine(int w, const std::string& diffName) {
  return "quillbrn: applied " + diffName + ": in/NODELIST." + kWeeks[w].day +
         " written, the list of " + kWeeks[w].date + " (checksum " + statedSum(weekList(w)) +
         " correct)\n";
}

// Week 0 has three records and each later week one more, so week 3 gives 6. The count thus tells
// which week a database was built from.
std::string recordsLine(int w, const std::string& where) {
  return "quillbrn: " + std::to_string(w + 3) + " records written to " + where + "\n";
}

// Sixteen hex digits with leading zeros, and one more char for the NUL. The cast makes the
// argument the type that %llx reads, whatever 64-bit type the hash has.
std::string hashText(const std::string& bytes) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(contentHash(bytes)));
  return text;
}

// A file's device, inode and modification time as its record gives them.
std::string identityText(const char* path) {
  // A file that is not there gives "missing", which fits no record line, so the comparison fails
  // with a readable text. Nanoseconds are padded to nine digits: 5 of them are written .000000005
  // and not .5, which would be half a second.
  struct stat st {};
  if (::stat(path, &st) != 0) return "missing";
  char modified[40];
  std::snprintf(modified, sizeof modified, "%lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec);
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + modified;
}

// Counts the builds kept under an install directory by their db- prefix, so that the link
// db/current beside them is not taken for one more.
int buildsIn(const fs::path& root) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().filename().string().rfind("db-", 0) == 0) ++n;
  }
  return n;
}

// Four weeks, each packed differently, run from day 352 over New Year to day 008. The first run
// has to apply three difference files in order of date; the runs after it check that nothing is
// done twice, and that other filters make another database.
TEST(QuillbrnFromTest, AppliesEveryWeekInTurnAcrossTheYearsEnd) {
  ScratchDirectory dir;
  fs::create_directory("in");
  dir.write("in/NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", weekList(0)}}));
  dir.write("in/NODEDIFF.Z59", packArchive(Packer::kZip, {{"NODEDIFF.359", weekDiff(1)}}));
  dir.write("in/NODEDIFF.701", packArchive(Packer::kSevenZip, {{"NODEDIFF.001", weekDiff(2)}}));
  dir.write("in/NODEDIFF.L08", packLha("NODEDIFF.008", weekDiff(3)));
  // Last year's list: a higher day number, an older date.
  std::string lastYear =
      checkedNodeList(weekTitle("Friday, December 26, 2025", "360"),
                      "Host,124,Big_D_Net,Dallas_TX,Ann_Example,999-555-0100,9600,\r\n");
  // Day 360 is the highest number in the directory but belongs to 2025. Choosing the newest list
  // by day number would start from this one, and the difference files would not fit it.
  dir.write("in/NODELIST.360", lastYear);

  Outcome run = quillbrn({"--from", "in", "--install", "db"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err, "");
  // Three lists are written, 359, 001 and 008, and the newest two are kept, so 359 goes in the
  // same run that made it, after the chain that needed it is done.
  EXPECT_EQ(run.out, startLine(0, "in/NODELIST.Z52(NODELIST.352)") +
                         appliedLine(1, "in/NODEDIFF.Z59(NODEDIFF.359)") +
                         appliedLine(2, "in/NODEDIFF.701(NODEDIFF.001)") +
                         appliedLine(3, "in/NODEDIFF.L08(NODEDIFF.008)") +
                         "quillbrn: removed in/NODELIST.359 (quillbrn wrote it; it keeps the "
                         "newest 2 it wrote)\n" +
                         recordsLine(3, "db/db-20270111-040000 (now db/current)"));
  // Of the lists it wrote, the newest two stay.
  EXPECT_FALSE(fs::exists("in/NODELIST.359"));
  for (int w = 2; w <= 3; ++w) {
    EXPECT_EQ(dir.read(std::string("in/NODELIST.") + kWeeks[w].day), weekList(w)) << w;
  }
  // Last year's list is older than the one removed, yet it stays: quillbrn did not write it.
  EXPECT_EQ(dir.read("in/NODELIST.360"), lastYear);
  // Read through the current link, so this is the record of the build now in use. Comparing only
  // up to the first "file: " leaves out the sizes and hashes, which the loop below takes up.
  const std::string record = dir.read("db/current/quillbrn.from");
  // What it was built from, then each file as it was written.
  EXPECT_EQ(record.substr(0, record.find("file: ")),
            "quillbrn built this database; the door does not read this file\n"
            "list: in/NODELIST.008\n"
            "first line: " +
                firstLine(weekList(3)) +
                "\n"
                "title: " +
                weekTitle("", "").substr(0, weekTitle("", "").find("for ") + 4) +
                "\n"
                "checksum: " +
                statedSum(weekList(3)) +
                "\n"
                "filters: none\n"
                "choices: none\n");
  // Each file of the build but the record itself must be listed with its size. The space after the
  // size matters: without it a recorded 950 would pass for 95.
  for (const auto& entry : fs::directory_iterator("db/current")) {
    const std::string name = entry.path().filename().string();
    if (name == "quillbrn.from") continue;
    EXPECT_NE(
        record.find("\nfile: " + name + " " + std::to_string(fs::file_size(entry.path())) + " "),
        std::string::npos)
        << name;
  }
  // The database is opened from the working directory, so the test steps into the build and back
  // out again; the later runs name "in" and "db" relative to the scratch directory. Six records
  // are those of week 3.
  fs::current_path("db/current");
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 6);
  fs::current_path(dir.path());

  // Nothing new: nothing rebuilt, and the summary says why.
  const std::string upToDate =
      startLine(3, "in/NODELIST.008") +
      "quillbrn: in/NODEDIFF.701(NODEDIFF.001) already applied (it made in/NODELIST.001)\n"
      "quillbrn: in/NODEDIFF.L08(NODEDIFF.008) already applied (it made in/NODELIST.008)\n"
      "quillbrn: skipped in/NODEDIFF.Z59(NODEDIFF.359): it continues a list older than "
      "in/NODELIST.008\n"
      "quillbrn: the database in db/current is up to date: it was built from this list with "
      "these filters; nothing written\n";
  // This run starts from NODELIST.008, which the first one wrote. The difference files whose lists
  // are still there count as already applied. NODEDIFF.Z59 does not, as its list was removed, so
  // it is passed over as continuing a list older than the start.
  run = quillbrn({"--from", "in", "--install", "db"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out, upToDate);
  EXPECT_EQ(run.err, "");
  // With -q an up-to-date database gives no output at all, so cron sends no mail for a week
  // without news.
  run = quillbrn({"-q", "--from", "in", "--install", "db"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(buildsIn("db"), 1);

  // Other filters are another database.
  run = quillbrn({"-q", "--from", "in", "--install", "db", "--net", "124"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(buildsIn("db"), 2);
  // The same filter a second time finds its own build up to date, so the count stays at two.
  EXPECT_EQ(quillbrn({"-q", "--from", "in", "--install", "db", "--net", "124"}).status, kExitBuilt);
  EXPECT_EQ(buildsIn("db"), 2);
}

// The inode of a file: a rebuild renames a new file into place.
ino_t inodeOf(const char* path) {
  // A file that is not there gives 0, so if HRMD.DAT had vanished, the comparison with the inode
  // noted earlier would fail.
  struct stat st {};
  return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

// With -o there are no dated builds to count, so the inode of HRMD.DAT shows whether it was
// replaced: the same number after the second run means that no new file was renamed over it.
TEST(QuillbrnFromTest, UpToDateInAnOutputDirectoryToo) {
  ScratchDirectory dir;
  fs::create_directories("in");
  fs::create_directories("db");
  dir.write("in/NODELIST.352", weekList(0));
  EXPECT_EQ(quillbrn({"-q", "--from", "in", "-o", "db"}).status, kExitBuilt);
  const ino_t built = inodeOf("db/HRMD.DAT");
  Outcome run = quillbrn({"--from", "in", "-o", "db"});
  EXPECT_EQ(run.out, startLine(0, "in/NODELIST.352") +
                         "quillbrn: the database in db is up to date: it was built from this list "
                         "with these filters; nothing written\n");
  EXPECT_EQ(inodeOf("db/HRMD.DAT"), built);
  // A database removed by hand is built again.
  fs::remove("db/HRMD.DAT");
  // The record is still in db and still names this list and these filters. It must not be enough
  // without the data file it speaks of.
  EXPECT_EQ(quillbrn({"--from", "in", "-o", "db"}).out,
            startLine(0, "in/NODELIST.352") + recordsLine(0, "db"));
}

// The record beside a database says what it was built from, not that it
// is still whole: a build cut short or damaged by hand is built again.
TEST(QuillbrnFromTest, ADamagedDatabaseIsBuiltAgainWhateverItsRecordSays) {
  // HRMD.DAT holds 3 records of 95 bytes, 285 in all. The cuts leave 100 bytes (one record and 5
  // bytes), 95 (exactly one) and 0, and the growth leaves 295. The cut to 95 is the telling one:
  // it still divides evenly into records, so a check of that alone would take the file for whole.
  const struct {
    const char* name;
    std::function<void()> damage;
  } rows[] = {
      {"a data file cut short and an index file gone",
       [] {
         fs::resize_file("db/HRMD.DAT", 100);
         fs::remove("db/BBS.NDX");
       }},
      {"a data file cut to a whole record", [] { fs::resize_file("db/HRMD.DAT", 95); }},
      {"an empty data file", [] { fs::resize_file("db/HRMD.DAT", 0); }},
      {"a data file with 10 bytes after its last record",
       [] { fs::resize_file("db/HRMD.DAT", 3 * 95 + 10); }},
      {"a group file gone", [] { fs::remove("db/HMCITY.ALF"); }},
      {"a group file emptied", [] { fs::resize_file("db/HMCITY.ALF", 0); }},
      {"a group file cut inside its last line", [] { fs::resize_file("db/HMBBS.ALF", 7); }},
      {"a position file cut short", [] { fs::resize_file("db/NODE.NDX", 4); }},
      {"the telnet file gone", [] { fs::remove("db/HRMDTEL.DAT"); }},
      {"the telnet file cut short", [] { fs::resize_file("db/HRMDTEL.DAT", 68); }},
  };
  for (const auto& row : rows) {
    // Each row has a fresh directory and build, so a damage is judged alone and the repair of one
    // row cannot hide the next.
    ScratchDirectory dir;
    fs::create_directories("in");
    fs::create_directories("db");
    dir.write("in/NODELIST.352", weekList(0));
    ASSERT_EQ(quillbrn({"-q", "--from", "in", "-o", "db"}).status, kExitBuilt);
    // The damage names its files by relative path, so it works on this row's directory only while
    // that is the working directory.
    row.damage();
    Outcome run = quillbrn({"--from", "in", "-o", "db"});
    // The line with the record count is what tells a rebuild apart; a run that trusted the record
    // would say "up to date" in its place.
    EXPECT_EQ(run.out, startLine(0, "in/NODELIST.352") + recordsLine(0, "db")) << row.name;
    hrmd::testing::TestDatabase db;
    fs::current_path("db");
    db.openNodeDatabase(kClassicLayout);
    EXPECT_EQ(db.recordCount(), 3) << row.name;
    // The database is closed and the scratch directory entered again before both go out of scope
    // at the end of the row, so nothing is still open in db by then.
    db.close();
    fs::current_path(dir.path());
  }
}

// The sample list's group files are long enough to be cut where a line
// is whole and the file is not: a search then finds nothing where the
// sound build finds hundreds of boards.
TEST(QuillbrnFromTest, AGroupFileCutShortIsBuiltAgain) {
  std::ifstream in(fs::path(HRMD_SOURCE_DIR) / "data/sample/SAMPLE.LST", std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(sample.empty());
  for (const char* name : {"HMBBS.ALF", "HMCITY.ALF", "HMSYSOP.ALF"}) {
    ScratchDirectory dir;
    fs::create_directories("in");
    fs::create_directories("db");
    dir.write("in/NODELIST.002", sample);
    ASSERT_EQ(quillbrn({"-q", "--from", "in", "-o", "db"}).status, kExitBuilt);
    // Kept from the first build, so the rebuilt file is compared with it byte for byte. Opening
    // the database would not do: a shortened group file can still look well formed.
    const std::string sound = dir.read(std::string("db/") + name);
    fs::resize_file(std::string("db/") + name, 10);
    // The rebuild is silent under -q: a database made whole again needs nothing from the sysop.
    Outcome run = quillbrn({"-q", "--from", "in", "-o", "db"});
    EXPECT_EQ(run.status, kExitBuilt) << name;
    EXPECT_EQ(run.out + run.err, "") << name;
    EXPECT_EQ(dir.read(std::string("db/") + name), sound) << name;
  }
}

// Spoils the checksum that a difference file states for the list it makes. The first A1 command is
// followed by the new list's header; +4 steps over "A1\r\n", and the five digits before that
// line's end become 00001. The difference file's own first line is the old list's header and stays
// right, so the file still finds its base and fails only when its result is checked.
std::string withWrongSum(const std::string& diff) {
  std::string wrong = diff;
  size_t newFirst = wrong.find("A1\r\n") + 4;
  size_t end = wrong.find("\r\n", newFirst);
  wrong.replace(end - 5, 5, "00001");
  return wrong;
}

TEST(QuillbrnFromTest, SaysWhatItLeftAloneAndWhy) {
  // One digit of a town changes while the stated checksum stays, which gives a list that is the
  // newest by date and wrong by its sum.
  std::string edited = weekList(1);
  edited.replace(edited.find("Town_1"), 6, "Town_9");
  // A sound list with week 1's date but other contents. A difference leading to it continues week
  // 0 just as weekDiff(1) does, so the two cannot both be right.
  const std::string otherWeek =
      checkedNodeList(weekTitle(kWeeks[1].date, kWeeks[1].day), ";S Another week one\r\n");
  // A difference from this list to itself: its contents do not matter, only that its first line
  // belongs to another network's list.
  const std::string other = checkedNodeList(
      ";A Other Test Nodelist for Friday, August 21, 2026 -- Day number 233", ";S\r\n");
  // Each row gives the files, then what goes to the output and what to the error output. Files
  // that were merely not needed are told of on the first; those that keep the database behind, or
  // may do so, are warnings on the second. With the bad checksum in the third week, 359 is
  // applied, 001 is refused, 008 has nothing to stand on, and the database is week 1's with 4
  // records.
  const struct {
    const char* name;
    Members files;
    std::string out;
    std::string err;
  } rows[] = {
      {"a missed week",
       {{"NODELIST.352", weekList(0)}, {"NODEDIFF.001", weekDiff(2)}},
       startLine(0, "in/NODELIST.352") + recordsLine(0, "db"),
       "quillbrn: warning: skipped in/NODEDIFF.001: it continues the list of Friday, December 25, "
       "2026, which is not here (a week may be missing); the database is built from "
       "in/NODELIST.352\n"},
      {"a difference for another list",
       {{"NODELIST.352", weekList(0)}, {"NODEDIFF.240", diffBetween(other, other)}},
       startLine(0, "in/NODELIST.352") +
           "quillbrn: skipped in/NODEDIFF.240: it is for another list ('" + firstLine(other) +
           "')\n" + recordsLine(0, "db"),
       ""},
      {"a checksum failure stops the chain",
       {{"NODELIST.352", weekList(0)},
        {"NODEDIFF.359", weekDiff(1)},
        {"NODEDIFF.001", withWrongSum(weekDiff(2))},
        {"NODEDIFF.008", weekDiff(3)}},
       startLine(0, "in/NODELIST.352") + appliedLine(1, "in/NODEDIFF.359") +
           "quillbrn: skipped in/NODEDIFF.008: not applied, as the chain stopped at "
           "in/NODEDIFF.001\n" +
           recordsLine(1, "db"),
       "quillbrn: warning: skipped in/NODEDIFF.001: checksum check failed: the new list's first "
       "line states 00001 but its checksum is " +
           statedSum(weekList(2)) + "; the database is built from in/NODELIST.359\n"},
      {"an archive it cannot read",
       {{"NODELIST.352", weekList(0)},
        {"NODEDIFF.A59", std::string("\x1a\x02NODEDIFF.359\0", 15) + std::string(14, '\0')}},
       startLine(0, "in/NODELIST.352") + recordsLine(0, "db"),
       "quillbrn: warning: in/NODEDIFF.A59 is packed with ARC, which quillbrn cannot read; unpack "
       "it first and give quillbrn the node list or difference file inside; skipped\n"},
      {"a newer list with a bad checksum",
       {{"NODELIST.352", weekList(0)}, {"NODELIST.359", edited}},
       startLine(0, "in/NODELIST.352") + recordsLine(0, "db"),
       "quillbrn: warning: skipped in/NODELIST.359: its first line states " +
           statedSum(weekList(1)) + " but its checksum is " +
           checksumText(checkNodeList(edited).computed) +
           "; started from in/NODELIST.352 instead\n"},
      {"two different difference files for one week",
       {{"NODELIST.352", weekList(0)},
        {"NODEDIFF.359", weekDiff(1)},
        {"NODEDIFF.Z59", diffBetween(weekList(0), otherWeek)},
        {"NODEDIFF.001", weekDiff(2)}},
       startLine(0, "in/NODELIST.352") +
           "quillbrn: skipped in/NODEDIFF.001: not applied, as the chain stopped at "
           "in/NODEDIFF.359\n" +
           recordsLine(0, "db"),
       "quillbrn: warning: skipped in/NODEDIFF.Z59 and in/NODEDIFF.359: both continue "
       "in/NODELIST.352 but make different lists; remove the wrong one; the database is built "
       "from in/NODELIST.352\n"},
      {"the same difference file twice",
       {{"NODELIST.352", weekList(0)},
        {"NODEDIFF.359", weekDiff(1)},
        {"NODEDIFF.Z59", packArchive(Packer::kZip, {{"NODEDIFF.359", weekDiff(1)}})}},
       startLine(0, "in/NODELIST.352") + appliedLine(1, "in/NODEDIFF.359") +
           "quillbrn: skipped in/NODEDIFF.Z59(NODEDIFF.359): the same as in/NODEDIFF.359\n" +
           recordsLine(1, "db"),
       ""},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    fs::create_directories("in");
    fs::create_directories("db");
    for (const auto& [name, bytes] : row.files) dir.write("in/" + name, bytes);
    Outcome run = quillbrn({"--from", "in", "-o", "db"});
    // Even with a warning the run counts as built: an older database in use is better than none.
    EXPECT_EQ(run.status, kExitBuilt) << row.name;
    EXPECT_EQ(run.out, row.out) << row.name;
    // The run is repeated below with -q in the same directory, where lists may have been written
    // and the database is now up to date. The warnings must come out word for word the same, or a
    // standing problem would be told once and then fall silent.
    EXPECT_EQ(run.err, row.err) << row.name;
    // Problems that keep the database behind are told even to cron.
    EXPECT_EQ(quillbrn({"-q", "--from", "in", "-o", "db"}).err, row.err) << row.name;
  }
}

// A network that names its files after itself (FSXNET.233, FSXNET.Z33) is
// followed as one of NODELIST.* is: each file is taken by its first line.
// The file area's other files are passed over without a word, and another
// network's list is told apart by its header.
TEST(QuillbrnFromTest, TakesListsAndDifferenceFilesByTheirFirstLineWhateverTheirNames) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/HARROW.Z52", packArchive(Packer::kZip, {{"HARROW.352", weekList(0)},
                                                        {"FILE_ID.DIZ", "Harrow Test\r\n"}}));
  // A bare difference file and one packed with 7-Zip under the extension .A01 carry on from the
  // packed list, so neither name nor extension can be what links the chain.
  dir.write("in/HTDIFF.359", weekDiff(1));
  dir.write("in/HTDIFF.A01", packArchive(Packer::kSevenZip, {{"htdiff.001", weekDiff(2)}}));
  const std::string other = checkedNodeList(
      ";A Other Test Nodelist for Friday, December 11, 2026 -- Day number 345", ";S\r\n");
  // Its header names another network and its date is a week before the newest list's. It is warned
  // about, since it is a list, while the description and the games archive are not.
  dir.write("in/OTHER.345", other);
  dir.write("in/FILE_ID.DIZ", "Harrow Test Net's weekly list\r\n");
  dir.write("in/GAMES.ZIP", packArchive(Packer::kZip, {{"README.TXT", "Door games\r\n"}}));
  // This holds the complete list of week 1. If it were read, the chain would start from it, and
  // the expected first line, which starts from week 0 in HARROW.Z52, would not come.
  dir.write("in/.HARROW.359.partial", weekList(1));
  dir.write("in/empty", "");
  Outcome run = quillbrn({"--from", "in", "-o", "."});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out, startLine(0, "in/HARROW.Z52(HARROW.352)") + appliedLine(1, "in/HTDIFF.359") +
                         appliedLine(2, "in/HTDIFF.A01(htdiff.001)") + recordsLine(2, "HRMD.DAT"));
  EXPECT_EQ(run.err, "quillbrn: warning: skipped in/OTHER.345: it is another list ('" +
                         firstLine(other) + "') than the newest, in/HARROW.Z52(HARROW.352)\n");
  // The lists quillbrn writes are named NODELIST.* even where the network's own files are not.
  EXPECT_EQ(dir.read("in/NODELIST.001"), weekList(2));
}

// These are the cases with no list to start from, each with a message of its own. Among the
// difference files the oldest is found by date: 359 belongs to December and comes before 001 and
// 008 of the new year, though its number is the highest. The README begins with ; and has the word
// Day in it, which does not make it a list.
TEST(QuillbrnFromTest, FailsOnlyWhenNothingCanBeBuilt) {
  const struct {
    const char* name;
    Members files;
    std::string err;
  } rows[] = {
      {"an empty directory",
       {},
       "quillbrn: no full node list in in (no file there begins \";A ... Day number NNN : CRC\" "
       "as a list does); nothing to build from\n"},
      {"none of its files a list",
       {{"FILE_ID.DIZ", "Harrow Test\r\n"}, {"README", ";S Day by day\r\n"}},
       "quillbrn: no full node list in in (no file there begins \";A ... Day number NNN : CRC\" "
       "as a list does); nothing to build from\n"},
      {"only a difference file",
       {{"NODEDIFF.359", weekDiff(1)}},
       "quillbrn: no full node list in in; nothing to build from (in/NODEDIFF.359 "
       "continues the list of Friday, December 18, 2026)\n"},
      {"only difference files",
       {{"NODEDIFF.001", weekDiff(2)},
        {"NODEDIFF.359", weekDiff(1)},
        {"NODEDIFF.008", weekDiff(3)}},
       "quillbrn: no full node list in in; nothing to build from (the oldest "
       "difference file there, in/NODEDIFF.359, continues the list of Friday, December 18, "
       "2026)\n"},
      {"a list without a date",
       {{"NODELIST.BBS", checkedNodeList(";A Our List -- Day number 352", ";S\r\n")}},
       "quillbrn: warning: skipped in/NODELIST.BBS: its first line states no date, so quillbrn "
       "cannot tell how new it is\n"
       "quillbrn: no node list in in states its date on its first line; nothing to build from\n"},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    fs::create_directories("in");
    for (const auto& [name, bytes] : row.files) dir.write("in/" + name, bytes);
    Outcome run = quillbrn({"--from", "in"});
    EXPECT_EQ(run.status, kExitBuildFailed) << row.name;
    EXPECT_EQ(run.out, "") << row.name;
    EXPECT_EQ(run.err, row.err) << row.name;
    // Without -o the database would go to the working directory, so that is where its absence is
    // checked.
    EXPECT_FALSE(fs::exists("HRMD.DAT")) << row.name;
  }
  // A directory that is not there, or a list named in its place.
  ScratchDirectory dir;
  // A sound list, so that the refusal can come only from its being a file where --from wants a
  // directory.
  dir.write("NODELIST.359", checkedNodeList(weekTitle(kWeeks[0].date, kWeeks[0].day), ""));
  const struct {
    const char* given;
    const char* err;
  } missing[] = {
      {"missing", "quillbrn: cannot read missing: No such file or directory\n"},
      {"NODELIST.359", "quillbrn: cannot read NODELIST.359: it is not a directory\n"},
  };
  for (const auto& row : missing) {
    Outcome run = quillbrn({"--from", row.given});
    EXPECT_EQ(run.status, kExitBuildFailed) << row.given;
    EXPECT_EQ(run.err, row.err) << row.given;
  }
}

// Lists are dated from their first lines and read whole only when used.
TEST(QuillbrnFromTest, ALargeListIsReadWholeWhenItIsUsed) {
  // More than 200 KB of comment lines come before the first node, so a reader that stopped after
  // the head of the file would build a database without it.
  std::string comments;
  while (comments.size() < 200 * 1024) comments += ";S A long comment block of a large list\r\n";
  const std::string title = weekTitle(kWeeks[0].date, kWeeks[0].day);
  const std::string large =
      checkedNodeList(title, comments + ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n");
  // The next week has the same comments and one node more, so a difference made from the two
  // applies cleanly only to the whole of the first list.
  const std::string next =
      checkedNodeList(weekTitle(kWeeks[1].date, kWeeks[1].day),
                      comments +
                          ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n"
                          ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n");
  // Run once with the list as a plain file and once packed, since reading the start of a file and
  // the start of a member are different work.
  for (bool packed : {false, true}) {
    ScratchDirectory dir;
    fs::create_directories("in");
    if (packed) {
      dir.write("in/NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", large}}));
    } else {
      dir.write("in/NODELIST.352", large);
    }
    Outcome run = quillbrn({"-q", "--from", "in"});
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    hrmd::testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    // One node gives one record; the thousands of comment lines give none.
    EXPECT_EQ(db.recordCount(), 1);
    dir.write("in/NODEDIFF.359", diffBetween(large, next));
    run = quillbrn({"-q", "--from", "in"});
    EXPECT_EQ(run.status, kExitBuilt) << run.err;
    // Equality over the whole file shows that nothing was lost in reading the large list or in
    // copying its lines to the new one.
    EXPECT_EQ(dir.read("in/NODELIST.359"), next) << packed;
  }
}

// The lists --from writes pile up by a few megabytes a week: it keeps the
// newest it wrote and removes its own older ones, never a file it did not
// write or one changed since, whatever the record of them says.
TEST(QuillbrnFromTest, KeepsTheNewestListsItWroteAndRemovesNothingElse) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));  // the tosser's
  // One difference file a run, as the weeks would bring them. The two runs write 359 and 001,
  // which is as many as are kept, so nothing is removed yet.
  for (int w = 1; w <= 2; ++w) {
    dir.write(std::string("in/NODEDIFF.") + kWeeks[w].day, weekDiff(w));
    EXPECT_EQ(quillbrn({"--from", "in"}).err, "");
  }
  EXPECT_TRUE(fs::exists("in/NODELIST.359"));
  EXPECT_TRUE(fs::exists("in/NODELIST.001"));
  // The sysop puts a copy of his own in the place of one quillbrn wrote.
  std::string own = weekList(1);
  // Town_X is as long as Town_1, so the size recorded for the list still fits, and the change has
  // to be noticed by other means.
  own.replace(own.find("Town_1"), 6, "Town_X");
  dir.write("in/NODELIST.359", own);
  // With 008 there are three lists in quillbrn's record, and 359 is the oldest and next to go. It
  // was changed since, so it has to stay, and the run says nothing of a removal.
  dir.write("in/NODEDIFF.008", weekDiff(3));
  Outcome run = quillbrn({"--from", "in"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("removed"), std::string::npos) << run.out;
  EXPECT_EQ(dir.read("in/NODELIST.359"), own);

  // A record edited to name other files names nothing quillbrn removes:
  // not a file of the hash it wrote, and no file outside the directory,
  // however well the line names it.
  dir.write("NODELIST.BBS", "12345");
  // Both lines are dated 2020, which puts them first in turn for removal. The first is true in all
  // but the hash; the second is true throughout and differs only in pointing outside the
  // directory, so each tests one reason to refuse. The stream is a temporary, closed at the end of
  // this statement, so the lines are on disk before the next run.
  std::ofstream(dir.file("in/quillbrn.lists"), std::ios::app)
      << "NODELIST.352 20200101 " << weekList(0).size() << " 0123456789abcdef "
      << identityText("in/NODELIST.352") << "\n"
      << "../NODELIST.BBS 20200101 5 " << hashText("12345") << " " << identityText("NODELIST.BBS")
      << "\n";
  run = quillbrn({"--from", "in", "--keep", "1"});
  EXPECT_EQ(run.status, kExitBuilt);
  // With --keep 1 the list 001 goes and 008 stays. The sysop's own 359 still stands for the week,
  // so its difference file counts as applied.
  EXPECT_EQ(run.out, startLine(3, "in/NODELIST.008") +
                         "quillbrn: in/NODEDIFF.001 already applied (it made in/NODELIST.001)\n"
                         "quillbrn: in/NODEDIFF.008 already applied (it made in/NODELIST.008)\n"
                         "quillbrn: in/NODEDIFF.359 already applied (it made in/NODELIST.359)\n"
                         "quillbrn: removed in/NODELIST.001 (quillbrn wrote it; it keeps the "
                         "newest 1 it wrote)\n"
                         "quillbrn: the database in . is up to date: it was built from this list "
                         "with these filters; nothing written\n");
  EXPECT_FALSE(fs::exists("in/NODELIST.001"));
  EXPECT_EQ(dir.read("in/NODELIST.008"), weekList(3));
  EXPECT_EQ(dir.read("in/NODELIST.352"), weekList(0));
  EXPECT_EQ(dir.read("NODELIST.BBS"), "12345");
  // The record is written anew with what quillbrn still answers for: the added lines and the list
  // the sysop replaced are gone from it, and just 008 is left.
  EXPECT_EQ(dir.read("in/quillbrn.lists"),
            "quillbrn wrote these lists here (name, date, size, hash, device, inode, modification "
            "time); it removes only these files, and only while unchanged\n"
            "NODELIST.008 20270108 " +
                std::to_string(weekList(3).size()) + " " + hashText(weekList(3)) + " " +
                identityText("in/NODELIST.008") + "\n");
}

TEST(QuillbrnFromTest, AListThatCannotBeWrittenIsMadeAgainNextTime) {
  ScratchDirectory dir;
  // A directory under the new list's name makes the write fail whoever runs the test, where taking
  // away write permission would not stop root.
  fs::create_directories("in/NODELIST.359");  // in the way of the new list
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODEDIFF.359", weekDiff(1));
  Outcome run = quillbrn({"-q", "--from", "in"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err.rfind("quillbrn: warning: ", 0), 0u) << run.err;
  // The path is looked for but the system's reason is not, so the check does not hang on one
  // wording of the error.
  EXPECT_NE(run.err.find("in/NODELIST.359"), std::string::npos) << run.err;
  EXPECT_THAT(run.err, ::testing::EndsWith("; the database is built all the same, and the next "
                                           "run applies in/NODEDIFF.359 again\n"));
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  // Four records are week 1's, so the database was built from the list just made, though that list
  // could not be saved.
  EXPECT_EQ(db.recordCount(), 4);
}

}  // namespace
}  // namespace hrmd::quillbrn
