// The builder's files, byte for byte: the sixteen files built from the
// sample list (as make demo builds it) and from the generated list of the
// benchmarks (as make bench builds it) are the ones recorded below, so no
// change made for speed can change what a door reads.
//
// When the builder's output is changed on purpose, the failing test prints
// the new table to paste over the old one. The digests are sha256sum's:
// for the sample, `quillbrn -q --country 1 data/sample/SAMPLE.LST` in an
// empty directory, then `sha256sum *` there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "nodedb/sort_key.h"
#include "quillbrn/intake/node_diff.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/sha256.h"
#include "quillbrn/shaped_node_list.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;

struct FileDigest {
  const char* name;
  const char* sha256;
};

using DigestTable = std::vector<FileDigest>;

// data/sample/SAMPLE.LST with --country 1.
const DigestTable kSampleFiles = {
    {"BAUD.NDX", "bdf83e47d09870a6044fd4c6f4be47a51f1c35c2e8096475daa04a60cc52bba0"},
    {"BBS.NDX", "0a3ba146ad93244bf842f86304b50fd68ff8d7af0934b0898746bb6db4ba56b1"},
    {"CITY.NDX", "b4173ccb90b1c5300bb2ebcea78d6680029db2550382d0774b02a9dd40cf6f6d"},
    {"HMBAUD.ALF", "df7d8ad430587fe0cce8c8ade615293b1c585abed2550dc9a040164344b8f9ca"},
    {"HMBBS.ALF", "08e3cdb8516d9caa7336b0a0d47f89a235771de5c2222b96583f6b07d743ddc7"},
    {"HMCITY.ALF", "36c086acd2b3522d5e46cdfb476d976fe734231a5cae55d9e7d1d7e047a80007"},
    {"HMNET.ALF", "7e9f30913d6cde0fa2fbf87944f9e4dbc264f69a6b28edd71d6657615d7f008e"},
    {"HMNODE.ALF", "fe6cb330426300fbac16754852122a3fcbb730a04111b9270220eef70b1bef3e"},
    {"HMPHONE.ALF", "5f47db4fd7e2921faebc6aee6c37e56600ecabb7d0a4f6ca1169df4119e4312d"},
    {"HMSYSOP.ALF", "81df73a4182b185b607a7caa42f11fa7d9112b3c0278f36084dde9d3755abeed"},
    {"HRMD.DAT", "78aa318222066ed5ec01048c78521ee8f6ff51a8b774189b69758b986bae9edf"},
    {"HRMDTEL.DAT", "c69b1a8516bfebf47fb215fceddbb37ae809917d52f5da6b8742e56ca9381b62"},
    {"NET.NDX", "734abea895330c30dd9783f8bd7fa728954e93269479034a20fc704b02b592a2"},
    {"NODE.NDX", "f770c4cad2a4d4223a6549df1a1a96cfeea1c8d3d557bca4ac1f4bebc8b72a90"},
    {"PHONE.NDX", "ba3f62ba540f30d086f6cce4a4132488c1c3822e6c26374b9e9452ad1c139941"},
    {"SYSOP.NDX", "41e7ed88befe6dd6499e11cea7d6d97ba250758232a06c6c21beb91145bd6f9c"},
};

// The generated list of shaped_node_list.h (its `list`) with --zone 1.
const DigestTable kShapedFiles = {
    {"BAUD.NDX", "cf4b4081e587a8f228cd8184e44336bf8eeead12c978ef78b062bc2ec2906a74"},
    {"BBS.NDX", "3b92fa852083526265dceba3b5f040762afad79e1a97ef833235e6e2fa6df574"},
    {"CITY.NDX", "69695ad622f18d96de7d01db270c5897d35cb367d181a8ddf17d37fda44807be"},
    {"HMBAUD.ALF", "e8029382a2e408d2c7d9bbecfaee872752270b2010eb2c2c4f7f52fee2c24ed8"},
    {"HMBBS.ALF", "e73f96381945f21c7c451539ee75aaf7e04e0444512c82197ae46460ce58ea0d"},
    {"HMCITY.ALF", "63a1c926c88fb265e9361f0e1e71144a5a1c14421703752379a33186d1b1cc20"},
    {"HMNET.ALF", "613d1250e6da83800ac223b23c8993423fd10cb1ad13ec2a7f520a1c378d5fb7"},
    {"HMNODE.ALF", "2a0c6e77d2f62137e7feb119451a400341e6b521f778fc00ff2e00f5763cd322"},
    {"HMPHONE.ALF", "bb6fe98ebb9905e7ff4424dc4abe03fa6ec311a106e11eeab89ad48e8134ecae"},
    {"HMSYSOP.ALF", "482578f9d2940c60ff940aea4f2593c83bddc4f7e0b7a9687989980b087a4690"},
    {"HRMD.DAT", "336a9ee1d5ae2d4da93d48acaf02dbdbcd131e67b44afabf68267cfedaf96a97"},
    {"HRMDTEL.DAT", "75c3791d8affb2e14d4d09d988528765fd34fd10592cdeff1df5d29cc7931a5d"},
    {"NET.NDX", "33034d35961e96b508f307d3ba8c4cd8e4c943562f1232f1ddc95de4b7d46eea"},
    {"NODE.NDX", "63271b01d8a530e1cc8a148cfd16c016624e0ff7443850d927ae090b806c3bf0"},
    {"PHONE.NDX", "7acc9e827919dd3de27beecbddbcea3412dff7685c0d5552326fa1d4988f83b0"},
    {"SYSOP.NDX", "e0c7103800aa0998bf280486faab53718015cbf3f40a747104e816b5597364ed"},
};

const fs::path kSample = fs::path(HRMD_SOURCE_DIR) / "data/sample/SAMPLE.LST";

// The files in `dir`, as the table's rows would state them, sorted by name.
std::string tableOf(const testing::ScratchDirectory& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  std::string table;
  for (const std::string& name : names) {
    table += "    {\"" + name + "\", \"" + testing::sha256Hex(dir.read(name)) + "\"},\n";
  }
  return table;
}

void expectFiles(const testing::ScratchDirectory& dir, const DigestTable& expected) {
  std::string recorded;
  for (const FileDigest& row : expected) {
    recorded += "    {\"" + std::string(row.name) + "\", \"" + row.sha256 + "\"},\n";
  }
  EXPECT_EQ(tableOf(dir), recorded) << "the builder's files differ from the recorded ones";
}

TEST(Sha256Test, IsTheStandardDigest) {
  EXPECT_EQ(testing::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(testing::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks: the padding no longer fits in the first.
  EXPECT_EQ(testing::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(WrittenFilesTest, TheSampleListBuildsTheRecordedFiles) {
  testing::ScratchDirectory dir(testing::Cwd::kKeep);
  Outcome run = quillbrn({"-q", "--country", "1", kSample.string(), "-o", dir.path().string()});
  ASSERT_EQ(run.status, kExitBuilt) << run.err;
  expectFiles(dir, kSampleFiles);
}

TEST(WrittenFilesTest, TheBenchmarksListBuildsTheRecordedFiles) {
  const testing::ShapedLists lists = testing::shapedNodeLists();
  // The list itself is the same on every machine (amd64 and arm64 alike),
  // or the files below could not be.
  ASSERT_EQ(testing::sha256Hex(lists.list),
            "8bd3c50b6372cd4affd02b2b7dedb63b8ba72f2fad499b25ac3175b837d201f9")
      << "the generated list is not the recorded one";
  testing::ScratchDirectory input(testing::Cwd::kKeep);
  input.write("NODELIST.359", lists.list);
  testing::ScratchDirectory dir(testing::Cwd::kKeep);
  Outcome run =
      quillbrn({"-q", "--zone", "1", input.file("NODELIST.359"), "-o", dir.path().string()});
  ASSERT_EQ(run.status, kExitBuilt) << run.err;
  expectFiles(dir, kShapedFiles);
}

// The benchmarks time the weekly difference against a build of the list it
// makes, so the two must be the same build.
TEST(WrittenFilesTest, TheBenchmarksDifferenceMakesTheNextListAndItsDatabase) {
  const testing::ShapedLists lists = testing::shapedNodeLists();
  EXPECT_TRUE(checkNodeList(lists.list).matches());
  EXPECT_TRUE(checkNodeList(lists.nextList).matches());
  testing::ScratchDirectory input(testing::Cwd::kKeep);
  input.write("NODELIST.359", lists.list);
  input.write("NODEDIFF.001", lists.diff);
  input.write("direct.001", lists.nextList);
  testing::ScratchDirectory viaDiff(testing::Cwd::kKeep);
  testing::ScratchDirectory direct(testing::Cwd::kKeep);
  Outcome applied = quillbrn({"-q", "--zone", "1", "--diff", input.file("NODEDIFF.001"), "-o",
                              viaDiff.path().string(), input.file("NODELIST.359")});
  ASSERT_EQ(applied.status, kExitBuilt) << applied.err;
  EXPECT_TRUE(input.read("NODELIST.001") == lists.nextList);
  Outcome built =
      quillbrn({"-q", "--zone", "1", "-o", direct.path().string(), input.file("direct.001")});
  ASSERT_EQ(built.status, kExitBuilt) << built.err;
  EXPECT_EQ(tableOf(viaDiff), tableOf(direct));
}

}  // namespace
}  // namespace hrmd::quillbrn
