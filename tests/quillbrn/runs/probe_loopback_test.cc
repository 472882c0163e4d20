// quillbrn --probe against boards on loopback that the test starts: a
// banner board, one that negotiates telnet first, one that accepts and
// stays silent, a closed port, and a board on [::1] that only
// --probe-allow ::1/128 lets the probe try. The system's sockets and poll;
// names from the test's resolver; the clock jumps once the silent board has
// taken its connection.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/runs/probe_results_file.h"
#include "support/loopback_boards.h"
#include "support/scratch_directory.h"
#include "support/test_network.h"

namespace hrmd::quillbrn {
namespace {

using hrmd::testing::BoardKind;
using hrmd::testing::checkedNodeList;
using hrmd::testing::JumpingPoller;
using hrmd::testing::LoopbackBoards;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::TestResolver;

// Builds one CRLF-ended node line with the telnet port in the ITN flag and the host name in INA.
// For example, board(3, "Silent", "silent.example.net", 4000) gives
// ",3,Silent,Conway_AR,Sysop_Silent,Unpublished,9600,CM,ITN:4000,INA:silent.example.net".
std::string board(int node, const std::string& name, const std::string& host, int port) {
  return "," + std::to_string(node) + "," + name + ",Conway_AR,Sysop_" + name +
         ",Unpublished,9600,CM,ITN:" + std::to_string(port) + ",INA:" + host + "\r\n";
}

TEST(ProbeLoopback, BoardsOnLoopbackAnswerStaySilentOrRefuse) {
  LoopbackBoards boards;
  const int banner = boards.add(BoardKind::kBanner);
  const int telnet = boards.add(BoardKind::kTelnet);
  const int silent = boards.add(BoardKind::kSilent);
  const int v6 = boards.add(BoardKind::kBanner, "::1");
  boards.serve();
  const int closed = LoopbackBoards::closedPort();

  ScratchDirectory dir;
  // The ports come from add() and closedPort() at run time, so the list can only be put together
  // after those calls. The Host line has neither ITN nor INA, which leaves five telnet addresses
  // to count.
  const std::string body = "Host,100,Loop_Net,Conway_AR,Ann_Example,Unpublished,9600,CM\r\n" +
                           board(1, "Banner", "banner.example.net", banner) +
                           board(2, "Telnet", "telnet.example.net", telnet) +
                           board(3, "Silent", "silent.example.net", silent) +
                           board(4, "Closed", "closed.example.net", closed) +
                           board(5, "Six", "six.example.net", v6);
  // The unnamed stream closes at the end of the statement, so the list is fully on disk before the
  // install reads it.
  std::ofstream("NODELIST.002", std::ios::binary) << checkedNodeList(";A Loop -- Day 002", body);
  ASSERT_EQ(quillbrn({"-q", "--install", "db", "NODELIST.002"}).status, kExitBuilt);

  TestResolver resolver;
  // These four share one IP address, so only the port tells them apart.
  for (const char* name :
       {"banner.example.net", "telnet.example.net", "silent.example.net", "closed.example.net"}) {
    resolver.add(name, {"127.0.0.1"});
  }
  resolver.add("six.example.net", {"::1"});
  net::SystemConnector connector;
  // Nothing more comes once the silent board has its connection.
  JumpingPoller poller([&] { return boards.silentAccepted() >= 1; }, 50);
  ProbeNetwork network{resolver, connector, poller};
  PosixDisk disk;

  std::ostringstream out, err;
  ASSERT_EQ(runQuillbrn(disk, {"--probe", "db", "--probe-allow", "127.0.0.0/8"}, out, err, kTestNow,
                        &network),
            kExitBuilt)
      << err.str();
  // The ::1 board is outside the one allowed range, so it counts as not tried, yet is still among
  // the five: 2 + 1 + 1 + 1. The 5 s are the silent board's wait for a first byte, passed by the
  // jumping clock.
  EXPECT_EQ(out.str(),
            "quillbrn: 5 telnet addresses tried in 5 s: 2 answered, 1 silent, 1 refused, 1 not "
            "tried\n");

  std::ostringstream out6, err6;
  // With ::1/128 allowed as well, the sixth name's board moves from not tried to answered: 3 + 1 +
  // 1 makes five again.
  ASSERT_EQ(
      runQuillbrn(
          disk, {"--probe", "db", "--probe-allow", "127.0.0.0/8", "--probe-allow", "::1/128", "-v"},
          out6, err6, kTestNow + 86400, &network),
      kExitBuilt)
      << err6.str();
  EXPECT_NE(out6.str().find("quillbrn: six.example.net:" + std::to_string(v6) +
                            ": answered ([::1]:" + std::to_string(v6) + ")\n"),
            std::string::npos)
      << out6.str();
  EXPECT_NE(
      out6.str().find("quillbrn: closed.example.net:" + std::to_string(closed) +
                      ": refused (127.0.0.1:" + std::to_string(closed) + ": Connection refused)\n"),
      std::string::npos)
      << out6.str();
  // The text ends right after "refused", so this also checks that a count of zero is left out of
  // the summary.
  EXPECT_NE(out6.str().find("3 answered, 1 silent, 1 refused\n"), std::string::npos) << out6.str();
  // The unnamed ifstream lives until the whole statement ends, so its buffer stays valid while the
  // string is filled.
  const auto results = readProbeResults(std::string(
      std::istreambuf_iterator<char>(std::ifstream("db/HRMDPRB.DAT", std::ios::binary).rdbuf()),
      {}));
  // Entries are keyed by host and port together, and at() throws when one is absent, so a missing
  // entry fails the test too.
  EXPECT_EQ(results.at(probeKey("telnet.example.net", telnet)).last, ProbeResult::kAnswered);
  EXPECT_EQ(results.at(probeKey("silent.example.net", silent)).last, ProbeResult::kSilent);
}

}  // namespace
}  // namespace hrmd::quillbrn
