/*
 * Checks how a packed node list or difference file is found, unpacked or refused, first through
 * readListFile alone and then through whole quillbrn runs. Each test packs its archives in memory,
 * writes them to a scratch directory of its own and reads them back by relative name, so that
 * directory has to be made before anything else. Refusals come back as BuildError, whose text
 * failureOf hands to the tests; the runs show the same refusals as one line of error output.
 * Messages are compared word for word where they can be, as the sysop has little else to go by.
 */
#include "quillbrn/intake/archive_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/archive_packer.h"
#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/weekly_lists.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

// The real disk, which these tests write on.
PosixDisk disk;

using hrmd::testing::Entry;
using hrmd::testing::Members;
using hrmd::testing::packArchive;
using hrmd::testing::Packer;
using hrmd::testing::packLha;
using hrmd::testing::packRar;
using hrmd::testing::packZip;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::weekList;
using ::testing::EndsWith;
using ::testing::StartsWith;

// A small difference file. Its first line is the header of the list it continues, which is why it
// says day 352 while the members holding it are named .359. C3 copies three lines of the old list,
// and \x1a is the DOS end-of-file mark. It holds no NUL, so it converts to a std::string whole.
const char kDiff[] =
    ";A Harrow Test Nodelist for Friday, December 18, 2026 -- Day number 352 : 12345\r\n"
    "C3\r\n\x1a";

// Gives the text of the BuildError that reading `path` throws, or an empty string when the read
// succeeds, so a test that expects a refusal fails on the comparison. An exception of another type
// is not caught here and fails the test by itself.
std::string failureOf(const std::string& path) {
  try {
    readListFile(disk, path);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

// Every archive is written under the one name NODEDIFF.Z59, whatever packed it, so the format has
// to be told from the bytes and not from the letter in the extension.
TEST(ArchiveReaderTest, ReadsTheListMemberOfEachPacker) {
  ScratchDirectory dir;
  // The description comes first, so taking simply the first member would give the wrong contents.
  const Members withReadme = {{"FILE_ID.DIZ", "Harrow Test net difference\r\n"},
                              {"NODEDIFF.359", kDiff}};
  const struct {
    const char* name;
    std::string archive;
    const char* member;
  } rows[] = {
      {"ZIP", packArchive(Packer::kZip, withReadme), "NODEDIFF.359"},
      {"ZIP stored", packArchive(Packer::kZipStored, {{"nodediff.359", kDiff}}), "nodediff.359"},
      {"7-Zip", packArchive(Packer::kSevenZip, withReadme), "NODEDIFF.359"},
      {"LHA", packLha("NODEDIFF.359", kDiff), "NODEDIFF.359"},
      {"in a folder", packArchive(Packer::kZip, {{"lists/NODEDIFF.359", kDiff}}),
       "lists/NODEDIFF.359"},
  };
  for (const auto& row : rows) {
    dir.write("NODEDIFF.Z59", row.archive);
    ListFile file = readListFile(disk, "NODEDIFF.Z59");
    EXPECT_EQ(file.contents, kDiff) << row.name;
    EXPECT_EQ(file.member, row.member) << row.name;
    // A member is shown as archive(member) with its folder kept, as in
    // NODEDIFF.Z59(lists/NODEDIFF.359), while innerName() drops the folder and gives NODEDIFF.359.
    EXPECT_EQ(file.name(), std::string("NODEDIFF.Z59(") + row.member + ")") << row.name;
    EXPECT_EQ(file.innerName(),
              row.member == std::string("lists/NODEDIFF.359") ? "NODEDIFF.359" : row.member)
        << row.name;
  }
  // An unpacked list goes through the same call; with no member to tell of, name() is the path
  // alone, without parentheses.
  dir.write("NODEDIFF.359", kDiff);
  ListFile plain = readListFile(disk, "NODEDIFF.359");
  EXPECT_EQ(plain.contents, kDiff);
  EXPECT_EQ(plain.name(), "NODEDIFF.359");
}

// fsxNet's FSXNET.Z33 holds FSXNET.233: a member is a list by its first
// line, whatever the network named it, beside the file area's others.
TEST(ArchiveReaderTest, TakesAMemberByItsFirstLineWhateverItsName) {
  // Neither HARROW.352 nor harrow.txt matches NODELIST.* or NODEDIFF.*, so these rows can pass
  // only if the members' first lines are looked at. The list comes second in the ZIP row and first
  // in the 7-Zip row, so its place does not matter either.
  ScratchDirectory dir;
  const std::string list = weekList(0);
  const std::string readme = "Harrow Test Net's list for this week.\r\n";
  const struct {
    const char* name;
    std::string archive;
    const char* member;
  } rows[] = {
      {"ZIP", packArchive(Packer::kZip, {{"FILE_ID.DIZ", readme}, {"HARROW.352", list}}),
       "HARROW.352"},
      {"7-Zip", packArchive(Packer::kSevenZip, {{"harrow.txt", list}, {"README", readme}}),
       "harrow.txt"},
      {"LHA", packLha("HARROW.352", list), "HARROW.352"},
      {"a difference file", packArchive(Packer::kZip, {{"HTDIFF.359", kDiff}}), "HTDIFF.359"},
  };
  for (const auto& row : rows) {
    dir.write("HARROW.Z52", row.archive);
    const ListFile file = readListFile(disk, "HARROW.Z52");
    EXPECT_EQ(file.member, row.member) << row.name;
    // The one row with a difference file expects kDiff, the others the full list. The std::string
    // made here has the comparison go by text; two const char pointers would be compared by
    // address.
    EXPECT_EQ(file.contents, row.member == std::string("HTDIFF.359") ? kDiff : list) << row.name;
  }
  // Two members that begin as lists are as ambiguous as two named so.
  dir.write("two.zip", packArchive(Packer::kZip, {{"HARROW.352", list}, {"NODELIST.359", "x"}}));
  // HARROW.352 counts by its first line and NODELIST.359, which holds just an x, by its name.
  // Either ground is enough, and one candidate of each kind still makes two.
  EXPECT_EQ(failureOf("two.zip"),
            "two.zip holds more than one node list or difference file, so quillbrn cannot tell "
            "which to use; its files: HARROW.352, NODELIST.359; unpack the one you mean and "
            "give quillbrn that file");
}

// Both ways of not having exactly one list are tried, none and two, and in each case the message
// names the members in the order they were packed, so the sysop can see what he was sent.
TEST(ArchiveReaderTest, RefusesAnArchiveWithoutExactlyOneList) {
  ScratchDirectory dir;
  dir.write("none.zip", packArchive(Packer::kZip, {{"README.TXT", "hello"}, {"FILE_ID.DIZ", "x"}}));
  EXPECT_EQ(failureOf("none.zip"),
            "none.zip holds no node list or difference file (none of its files begins \";A ... Day "
            "number NNN : CRC\" as a list does, or is named NODELIST.* or NODEDIFF.*); its "
            "files: README.TXT, FILE_ID.DIZ");
  // An archive with no members is still a valid ZIP, so it is reported as holding no files and not
  // as damaged.
  dir.write("empty.zip", packArchive(Packer::kZip, {}));
  EXPECT_EQ(failureOf("empty.zip"),
            "empty.zip holds no node list or difference file (none of its files begins \";A ... "
            "Day number NNN : CRC\" as a list does, or is named NODELIST.* or NODEDIFF.*); it "
            "holds no files");
  // NODELIST.352 holds only the letter a and counts by its name. A full list beside a difference
  // file is ambiguous too: neither kind is preferred.
  dir.write("two.7z",
            packArchive(Packer::kSevenZip, {{"NODELIST.352", "a"}, {"NODEDIFF.352", kDiff}}));
  EXPECT_EQ(failureOf("two.7z"),
            "two.7z holds more than one node list or difference file, so quillbrn cannot tell "
            "which to use; its files: NODELIST.352, NODEDIFF.352; unpack the one you mean and "
            "give quillbrn that file");
}

TEST(ArchiveReaderTest, NamesAFormatItCannotReadAndWhatToDo) {
  ScratchDirectory dir;
  // An ARC member header: marker, method 2 (stored), a NUL-ended name.
  std::string arc = std::string("\x1a\x02NODEDIFF.359\0", 15) + std::string(14, '\0') + kDiff;
  // The count 15 given for the first piece covers marker and method (2), the name (12) and its NUL
  // (1). Without a count the string would stop before that NUL, and the 14 zero bytes that fill
  // the rest of the header would begin one byte early.
  dir.write("NODEDIFF.A59", arc);
  EXPECT_EQ(failureOf("NODEDIFF.A59"),
            "NODEDIFF.A59 is packed with ARC, which quillbrn cannot read; unpack it first and "
            "give quillbrn the node list or difference file inside");
  // Here too the length is given, as the last of the four marker bytes is a NUL. The row needs no
  // real ARJ contents, since the format is named from the start of the file.
  dir.write("NODEDIFF.J59", std::string("\x60\xEA\x29\x00", 4) + std::string(60, 'x'));
  EXPECT_THAT(failureOf("NODEDIFF.J59"), StartsWith("NODEDIFF.J59 is packed with ARJ,"));
  // A ZIP packed by a method libarchive lacks (7, reserved) is not damaged.
  std::string zip = packArchive(Packer::kZipStored, {{"NODEDIFF.359", kDiff}});
  // A ZIP states the method twice: at offset 8 of the member's own header, which begins the file,
  // and at offset 10 of its entry in the central directory. Both are changed, so the archive does
  // not contradict itself and the unknown method is the one thing wrong with it.
  zip[8] = 7;
  zip[zip.find("PK\x01\x02") + 10] = 7;
  dir.write("NODEDIFF.Z59", zip);
  std::string failure = failureOf("NODEDIFF.Z59");
  // The reason in parentheses is left unchecked; only quillbrn's own words before and after it are
  // compared.
  EXPECT_THAT(failure, StartsWith("NODEDIFF.Z59: the ZIP archive uses something quillbrn cannot "
                                  "read ("));
  EXPECT_THAT(failure, EndsWith("); unpack it first and give quillbrn the file inside"));
}

TEST(ArchiveReaderTest, RefusesADamagedArchiveWhole) {
  ScratchDirectory dir;
  std::string list = std::string(kDiff) + std::string(3000, ';');
  std::string zip = packArchive(Packer::kZip, {{"NODEDIFF.359", list}});
  std::string stored = packArchive(Packer::kZipStored, {{"NODEDIFF.359", list}});
  std::string badCrc = stored;
  // One letter changes case in the stored archive, where the text lies uncompressed and can be
  // found. Lengths and headers stay right, so nothing but the member's CRC can show the damage.
  badCrc[badCrc.find("Day number 352")] = 'd';
  std::string sevenZip = packArchive(Packer::kSevenZip, {{"NODEDIFF.359", list}});
  // Twenty bytes are fewer than the 30 that a ZIP member's header takes before its name. 7-Zip
  // keeps its table of members at the end of the file, so the 40 bytes cut off there cost it that
  // table and not just some data.
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
  } rows[] = {
      {"cut in the data", zip.substr(0, zip.size() / 2), "ZIP"},
      {"cut in the header", zip.substr(0, 20), "ZIP"},
      {"bad CRC", badCrc, "ZIP"},
      {"7-Zip cut short", sevenZip.substr(0, sevenZip.size() - 40), "7-Zip"},
  };
  for (const auto& row : rows) {
    dir.write("NODEDIFF.Z59", row.bytes);
    std::string failure = failureOf("NODEDIFF.Z59");
    EXPECT_THAT(failure, StartsWith(std::string("NODEDIFF.Z59: the ") + row.format +
                                    " archive is damaged or cut short ("))
        << row.name;
    // The ending is a promise to the sysop as well: contents unpacked before the damage was met
    // are not handed on as a shorter list.
    EXPECT_THAT(failure, EndsWith("); nothing in it is used")) << row.name;
  }
}

TEST(ArchiveReaderTest, RefusesAMemberBeyondAnyNodeList) {
  ScratchDirectory dir;
  // To be let through at 100 times its size, an archive of these 4194304 bytes would have to be
  // over 41943 bytes long, and a run of zeros deflates to far less than that.
  std::string zeros(4 << 20, '\0');
  dir.write("bomb.zip", packArchive(Packer::kZip, {{"NODELIST.001", zeros}}));
  EXPECT_EQ(failureOf("bomb.zip"),
            "bomb.zip(NODELIST.001) would unpack to more than 100 times the archive's size, "
            "which no node list does; it is not unpacked");
  // 7-Zip states the size in its header: refused before any is unpacked.
  dir.write("bomb.7z", packArchive(Packer::kSevenZip, {{"NODELIST.001", zeros}}));
  EXPECT_EQ(failureOf("bomb.7z"),
            "bomb.7z(NODELIST.001) would unpack to more than 100 times the archive's size, "
            "which no node list does; it is not unpacked");
  // A large archive may unpack to many times 1 MB, but never past the cap.
  std::mt19937 random(7);
  // Noise does not compress, so the archive is at least this long. A hundred times that is past
  // kMaxMemberBytes by some 400 KB, which puts the ratio out of play and leaves the fixed cap as
  // the bound that refuses the member. The generator's fixed seed gives the same bytes on each
  // run.
  std::string noise(kMaxMemberBytes / kMaxMemberRatio + 4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // The member is a single byte over the cap, so a bound that was off by one would let it through.
  dir.write("big.zip",
            packArchive(Packer::kZip, {{"NOISE.BIN", noise},
                                       {"NODELIST.001", std::string(kMaxMemberBytes + 1, '\0')}}));
  EXPECT_EQ(failureOf("big.zip"),
            "big.zip(NODELIST.001) would unpack to more than 184 MB, which no node list does; it "
            "is not unpacked");
  // Within both bounds a list many times the floor unpacks.
  std::string list(3 << 20, ';');
  // The 3 MB of semicolons alone would shrink by far more than 100 to 1. They pass because the
  // ratio is taken against the whole archive, noise included.
  dir.write("fine.zip", packArchive(Packer::kZip, {{"NOISE.BIN", noise}, {"NODELIST.001", list}}));
  EXPECT_EQ(readListFile(disk, "fine.zip").contents, list);
}

// A RAR packed on Unix keeps the member's mode; some packers keep only its
// permission bits, with no file type. Either way the member is a file.
TEST(ArchiveReaderTest, ReadsAUnixRarWhateverItsModeSays) {
  ScratchDirectory dir;
  // The first mode has the file-type bits of a regular file and the second has none. A failure
  // prints them in decimal, as 33188 and 420.
  for (uint32_t mode : {0100644u, 0644u}) {
    dir.write("NODEDIFF.R59", packRar("NODEDIFF.359", kDiff, mode));
    ListFile file = readListFile(disk, "NODEDIFF.R59");
    EXPECT_EQ(file.contents, kDiff) << mode;
    EXPECT_EQ(file.member, "NODEDIFF.359") << mode;
  }
}

// A link or other entry named like a list is not read, and the message
// says what was there rather than that the archive is empty.
TEST(ArchiveReaderTest, SaysWhatAnArchiveHoldsBesidesFiles) {
  ScratchDirectory dir;
  // The third field of an Entry is a link's target, and empty for a plain file. The two rows
  // differ in wording: with no file at all the message says "only", with one it says "besides
  // them".
  const struct {
    const char* name;
    std::vector<Entry> entries;
    const char* failure;
  } rows[] = {
      {"a link alone",
       {{"NODELIST.352", "", "/etc/passwd"}},
       "x.zip holds no node list or difference file (none of its files begins \";A ... Day number "
       "NNN : CRC\" as a list does, or is named NODELIST.* or NODEDIFF.*); it holds no "
       "files, only NODELIST.352 (a symbolic link to /etc/passwd)"},
      {"a link beside a file",
       {{"FILE_ID.DIZ", "Harrow Test net list", ""}, {"NODELIST.352", "", "../NODELIST.OLD"}},
       "x.zip holds no node list or difference file (none of its files begins \";A ... Day number "
       "NNN : CRC\" as a list does, or is named NODELIST.* or NODEDIFF.*); its files: "
       "FILE_ID.DIZ; besides them NODELIST.352 (a symbolic link to ../NODELIST.OLD)"},
  };
  for (const auto& row : rows) {
    dir.write("x.zip", packZip(row.entries));
    EXPECT_EQ(failureOf("x.zip"), row.failure) << row.name;
  }
}

// Made with 7-Zip's own packer, passphrase SECRET: one member
// NODELIST.352, its data encrypted, and with -mhe its name as well.
const std::string kSevenZipDataEncrypted(
    "\067\172\274\257\047\034\000\004\344\057\215\221\140\000\000\000\000\000\000\000"
    "\162\000\000\000\000\000\000\000\324\046\067\316\121\322\015\017\306\274\122\310"
    "\352\323\320\034\007\231\155\071\223\037\330\056\101\013\362\351\215\235\121\006"
    "\354\002\311\340\011\172\231\242\173\223\213\250\176\003\224\324\026\377\136\267"
    "\157\205\064\331\255\271\356\036\202\260\207\243\007\273\376\340\007\304\306\124"
    "\171\216\267\236\055\122\274\276\036\043\134\350\313\301\301\007\021\000\223\233"
    "\233\066\045\145\313\247\135\263\001\004\006\000\001\011\140\000\007\013\001\000"
    "\002\044\006\361\007\001\022\123\017\311\121\075\041\234\322\063\016\375\153\335"
    "\165\373\243\363\330\041\041\001\000\001\000\014\132\126\000\010\012\001\077\232"
    "\150\123\000\000\005\001\031\001\000\021\033\000\116\000\117\000\104\000\105\000"
    "\114\000\111\000\123\000\124\000\056\000\063\000\065\000\062\000\000\000\031\000"
    "\024\012\001\000\166\303\070\341\021\222\335\001\025\006\001\000\040\200\244\201"
    "\000\000",
    242);
// As with the array above, the length has to be stated because the bytes include NULs, at which a
// bare literal would end. Octal escapes stop after three digits, so a byte cannot run into the one
// after it.
const std::string kSevenZipNamesEncrypted(
    "\067\172\274\257\047\034\000\004\221\157\326\151\340\000\000\000\000\000\000\000"
    "\057\000\000\000\000\000\000\000\251\356\224\167\255\206\341\113\070\106\254\370"
    "\244\216\372\071\012\267\023\027\016\167\204\245\202\216\251\174\166\320\147\017"
    "\240\072\347\330\134\042\006\173\125\312\175\041\241\140\021\067\016\062\027\257"
    "\033\137\354\042\235\012\254\243\055\124\236\057\345\067\052\136\243\257\210\107"
    "\076\224\320\161\222\317\060\210\325\071\012\131\357\130\053\140\200\067\357\222"
    "\012\152\326\131\223\376\355\004\356\031\010\125\102\244\347\143\100\075\157\207"
    "\211\110\256\277\244\351\064\125\055\004\321\130\246\123\052\070\336\230\364\255"
    "\310\144\270\321\273\337\024\054\034\042\131\026\131\020\254\346\357\025\344\212"
    "\372\052\323\061\014\045\070\255\063\376\366\243\172\131\274\305\211\036\307\172"
    "\267\061\317\275\352\111\027\257\363\002\137\206\231\303\354\300\360\116\132\327"
    "\211\344\200\244\252\301\251\172\211\316\035\110\315\247\161\167\202\100\001\076"
    "\063\236\152\121\017\273\111\016\025\276\033\005\361\072\144\262\027\006\140\001"
    "\011\200\200\000\007\013\001\000\001\044\006\361\007\001\022\123\017\206\301\246"
    "\302\164\247\334\217\051\011\256\260\055\204\117\362\014\162\012\001\323\210\017"
    "\173\000\000",
    303);

// Encryption is no damage: the sysop is told to unpack it himself.
TEST(ArchiveReaderTest, AnEncryptedArchiveIsCalledEncrypted) {
  ScratchDirectory dir;
  // Where just the data is encrypted the message can name the member. Where the names are
  // encrypted too there is none to show, so the last row expects the archive's name alone.
  const struct {
    const char* name;
    std::string bytes;
    const char* failure;
  } rows[] = {
      {"ZIP", packZip({{"NODELIST.352", weekList(0), ""}}, "SECRET"),
       "NODELIST.Z52(NODELIST.352) is encrypted: unpack it yourself and give quillbrn the file "
       "inside"},
      {"7-Zip", kSevenZipDataEncrypted,
       "NODELIST.Z52(NODELIST.352) is encrypted: unpack it yourself and give quillbrn the file "
       "inside"},
      {"7-Zip with its names encrypted", kSevenZipNamesEncrypted,
       "NODELIST.Z52 is encrypted: unpack it yourself and give quillbrn the file inside"},
  };
  for (const auto& row : rows) {
    dir.write("NODELIST.Z52", row.bytes);
    EXPECT_EQ(failureOf("NODELIST.Z52"), row.failure) << row.name;
  }
}

// A member's name comes from whoever packed it: its control characters
// are written out, so it can neither drive the sysop's terminal nor
// forge a line of cron's mail.
TEST(ArchiveReaderTest, MemberNamesAreShownWithTheirControlCharactersWrittenOut) {
  ScratchDirectory dir;
  // ESC [2J clears a terminal, CR and LF would begin a new line, and the text after them looks
  // like one of quillbrn's own messages. The BEL at the end checks that the last character is
  // written out as well.
  const std::string forged = "\x1b[2J\r\nquillbrn: database built\a";
  dir.write("x.zip", packZip({{"NODELIST.352" + forged, kDiff, ""}}));
  // CR is shown as \r, the other control characters as \x and two hex digits: ESC as \x1b, LF as
  // \x0a, BEL as \x07. Printable characters between them stay as they are.
  EXPECT_EQ(readListFile(disk, "x.zip").name(),
            "x.zip(NODELIST.352\\x1b[2J\\r\\x0aquillbrn: database built\\x07)");
  // Neither entry is a list, so both names reach the failure message by different ways, README
  // among the files and NOTES among the links. Each way has to write the characters out.
  dir.write("x.zip", packZip({{"README" + forged, "", ""}, {"NOTES" + forged, "", "x"}}));
  EXPECT_EQ(failureOf("x.zip"),
            "x.zip holds no node list or difference file (none of its files begins \";A ... Day "
            "number NNN : CRC\" as a list does, or is named NODELIST.* or NODEDIFF.*); its files: "
            "README\\x1b[2J\\r\\x0aquillbrn: database built\\x07; besides them "
            "NOTES\\x1b[2J\\r\\x0aquillbrn: database built\\x07 (a symbolic link to x)");
}

}  // namespace
}  // namespace hrmd::quillbrn

namespace hrmd::quillbrn {
namespace {

using namespace hrmd::testing;

// The archive is given once as the list itself and once as the base of --diff, whose difference
// file is packed as well, by another packer. Week 0 has 3 records and week 1 has 4, so the counts
// show which list was built.
TEST(QuillbrnArchiveTest, TakesAnArchiveWhereverItTakesAList) {
  ScratchDirectory dir;
  dir.write("NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", weekList(0)}}));
  dir.write("NODEDIFF.759", packArchive(Packer::kSevenZip, {{"NODEDIFF.359", weekDiff(1)}}));
  Outcome run = quillbrn({"NODELIST.Z52"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: read NODELIST.Z52(NODELIST.352), the list of Friday, December 18, 2026\n"
            "quillbrn: 3 records written to HRMD.DAT\n");
  run = quillbrn({"--diff", "NODEDIFF.759", "NODELIST.Z52"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: NODELIST.359 written from NODELIST.Z52(NODELIST.352) and "
            "NODEDIFF.759(NODEDIFF.359) (checksum " +
                statedSum(weekList(1)) +
                " correct)\n"
                "quillbrn: 4 records written to HRMD.DAT\n");
  // The list written is the new week's byte for byte, unpacked, under its own day number.
  EXPECT_EQ(dir.read("NODELIST.359"), weekList(1));
  // Lines of a member are named by archive and member.
  std::string bad = weekList(0);
  // The swapped letters leave the length and the stated checksum as they were, so one change
  // brings both complaints: the sum no longer fits and the keyword is unknown.
  bad.replace(bad.find("Host"), 4, "Hots");
  dir.write("NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", bad}}));
  dir.write("file", "");
  run = quillbrn({"-o", "file", "NODELIST.Z52"});
  // Only the first line of the error output is compared here. The sum it reports is worked out
  // from the altered list, not copied from a constant.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "quillbrn: warning: checksum mismatch: the first line of NODELIST.Z52(NODELIST.352) "
            "states " +
                statedSum(bad) + " but the list's checksum is " +
                checksumText(checkNodeList(bad).computed) +
                "; the list may have been edited or damaged");
  EXPECT_NE(run.err.find("quillbrn: NODELIST.Z52(NODELIST.352):3: unknown keyword 'Hots'\n"),
            std::string::npos)
      << run.err;
}

// Named on the command line, an archive of the network's own name builds
// as one of NODELIST.* does.
TEST(QuillbrnArchiveTest, BuildsFromAnArchiveOfTheNetworksOwnName) {
  // The description beside the list must bring no warning, which the empty error output at the end
  // checks.
  ScratchDirectory dir;
  dir.write("HARROW.Z52", packArchive(Packer::kZip, {{"FILE_ID.DIZ", "Harrow Test Net\r\n"},
                                                     {"HARROW.352", weekList(0)}}));
  const Outcome run = quillbrn({"HARROW.Z52"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: read HARROW.Z52(HARROW.352), the list of Friday, December 18, 2026\n"
            "quillbrn: 3 records written to HRMD.DAT\n");
  EXPECT_EQ(run.err, "");
}

// An unknown format, a damaged archive and one without a list are each tried as the list and then
// as both arguments of --diff. The directory is shared by all the rows, so a file wrongly left by
// one run is seen by the checks after it.
TEST(QuillbrnArchiveTest, AnArchiveItCannotUseBuildsNothing) {
  ScratchDirectory dir;
  std::string zip = packArchive(Packer::kZip, {{"NODELIST.352", weekList(0)}});
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"ARC", std::string("\x1a\x02NODELIST.352\0", 15) + std::string(14, '\0') + weekList(0)},
      {"cut short", zip.substr(0, zip.size() - 30)},
      {"no list", packArchive(Packer::kZip, {{"README.TXT", "The list comes next week.\r\n"}})},
  };
  for (const auto& row : rows) {
    dir.write("NODELIST.Z52", row.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"NODELIST.Z52"},
          std::vector<std::string>{"--diff", "NODELIST.Z52", "NODELIST.Z52"}}) {
      Outcome run = quillbrn(args);
      EXPECT_EQ(run.status, kExitBuildFailed) << row.name;
      EXPECT_EQ(run.out, "") << row.name;
      // One newline means one message: the failure is told once, not again by each caller it
      // passes through.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << row.name << run.err;
      EXPECT_THAT(run.err, StartsWith("quillbrn: NODELIST.Z52")) << row.name;
      EXPECT_FALSE(std::filesystem::exists("HRMD.DAT")) << row.name;
      EXPECT_FALSE(std::filesystem::exists("NODELIST.352")) << row.name;
    }
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
