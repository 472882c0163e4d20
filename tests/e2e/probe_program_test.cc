// The probe as the sysop runs it: the real program, its names from a hosts
// file (CARES_HOSTS) read by c-ares, against boards on loopback; and a real
// list's database probed with every address led to loopback boards, whose
// summary the test prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/runs/builder.h"
#include "support/command_output.h"
#include "support/loopback_boards.h"
#include "support/scratch_directory.h"
#include "support/test_network.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

std::string board(int node, const std::string& host, int port) {
  return "," + std::to_string(node) + ",Board_" + std::to_string(node) +
         ",Conway_AR,Sy_Example,Unpublished,9600,CM,ITN:" + std::to_string(port) + ",INA:" + host +
         "\r\n";
}

TEST(ProbeProgram, ResolvesWithCAresAndTriesTheBoardsOnLoopback) {
  LoopbackBoards boards;
  const int banner = boards.add(BoardKind::kBanner);
  const int telnet = boards.add(BoardKind::kTelnet);
  boards.serve();
  const int closed = LoopbackBoards::closedPort();
  ScratchDirectory dir;
  const std::string body =
      "Host,100,Loop_Net,Conway_AR,Ann_Example,Unpublished,9600,CM\r\n" +
      board(1, "banner.example.net", banner) + board(2, "telnet.example.net", telnet) +
      board(3, "closed.example.net", closed) + board(4, "inside.example.net", 23);
  std::ofstream("NODELIST.002", std::ios::binary) << checkedNodeList(";A Loop -- Day 002", body);
  // Every name in the hosts file, so no name server is ever asked.
  std::ofstream("hosts") << "127.0.0.1 banner.example.net telnet.example.net closed.example.net\n"
                            "10.0.0.5 inside.example.net\n";
  const std::string quillbrn = std::string("'") + HRMD_QUILLBRN_BINARY + "'";
  const CommandOutput built = runCommand(quillbrn + " -q --install db NODELIST.002 2>&1");
  ASSERT_EQ(built.status, 0) << built.text;
  const CommandOutput probed =
      runCommand("CARES_HOSTS=hosts " + quillbrn + " --probe db --probe-allow 127.0.0.0/8 2>&1");
  EXPECT_EQ(probed.status, 0);
  EXPECT_EQ(probed.text,
            "quillbrn: 4 telnet addresses tried in 0 s: 2 answered, 1 refused, 1 not tried\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "db" / "HRMDPRB.DAT"));
  EXPECT_EQ(boards.accepted(), 2);
}

// What a name or an address of the list leads to, by a hash of its text:
// most boards answer, some negotiate, stay silent, refuse or never
// complete; a few names are not found and a few resolve to a private
// address.
enum class Kind { kBanner, kTelnet, kSilent, kClosed, kNever, kNotFound, kPrivate };

Kind kindOf(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  constexpr Kind kKinds[] = {Kind::kNotFound, Kind::kPrivate, Kind::kClosed, Kind::kClosed,
                             Kind::kSilent,   Kind::kSilent,  Kind::kNever,  Kind::kTelnet,
                             Kind::kBanner,   Kind::kBanner,  Kind::kBanner, Kind::kBanner,
                             Kind::kBanner,   Kind::kBanner,  Kind::kBanner, Kind::kBanner};
  return kKinds[h % 16];
}

// Every name: not found, 10.0.0.5, or 127.0.0.N for its kind.
class ListResolver : public net::Resolver {
 public:
  Query resolve(const std::string& host, Done done) override {
    pending_.emplace(next_, std::make_pair(host, std::move(done)));
    return next_++;
  }
  void cancel(Query query) override { pending_.erase(query); }
  void watches(std::vector<net::Watch>&) override {}
  std::optional<double> deadline(double now) override {
    return pending_.empty() ? std::nullopt : std::optional<double>(now);
  }
  void process(const std::vector<pollfd>&) override {
    auto answering = std::move(pending_);
    pending_.clear();
    for (auto& [query, asked] : answering) {
      const Kind kind = kindOf(asked.first);
      if (kind == Kind::kNotFound) {
        asked.second({false, {}, "not found"});
      } else if (kind == Kind::kPrivate) {
        asked.second({true, {net::IpAddress::ipv4(10, 0, 0, 5)}, ""});
      } else {
        asked.second({true, {net::IpAddress::ipv4(127, 0, 0, static_cast<uint8_t>(kind) + 1)}, ""});
      }
    }
  }

 private:
  std::map<Query, std::pair<std::string, Done>> pending_;
  Query next_ = 1;
};

// Every connection to a loopback board of its kind: never to the address
// itself, which for an IP address written in the list is a real board's.
class LoopbackConnector : public net::Connector {
 public:
  LoopbackConnector(std::map<Kind, int> ports) : ports_(std::move(ports)) {}
  int start(const net::IpAddress& address, int, int& fd) override {
    Kind kind =
        address.bytes[0] == 127 ? static_cast<Kind>(address.bytes[3] - 1) : kindOf(address.text());
    if (kind == Kind::kNotFound || kind == Kind::kPrivate) kind = Kind::kBanner;
    if (kind == Kind::kNever) {
      int ends[2];
      if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return errno;
      fd = ends[0];
      peers_[fd] = ends[1];
      return 0;
    }
    if (kind != Kind::kClosed) ++live_;
    return real_.start(net::IpAddress::ipv4(127, 0, 0, 1), ports_.at(kind), fd);
  }
  int result(int fd) override { return peers_.count(fd) ? 0 : real_.result(fd); }
  void close(int fd) override {
    if (const auto peer = peers_.find(fd); peer != peers_.end()) {
      ::close(peer->second);
      peers_.erase(peer);
    }
    real_.close(fd);
  }
  int live() const { return live_; }

 private:
  net::SystemConnector real_;
  std::map<Kind, int> ports_;
  std::map<int, int> peers_;
  int live_ = 0;
};

fs::path listsDirectory() {
  const char* set = std::getenv("HRMD_NODELISTS_DIR");
  return set != nullptr && set[0] != '\0' ? fs::path(set) : fs::path(HRMD_NODELISTS_DIR);
}

TEST(ProbeProgram, ARealListsDatabaseProbedAgainstLoopbackBoards) {
  const fs::path list = listsDirectory() / "fidonet-2014.txt";
  if (!fs::exists(list)) GTEST_SKIP() << "no " << list.string() << " (the real lists)";
  LoopbackBoards boards;
  std::map<Kind, int> ports = {{Kind::kBanner, boards.add(BoardKind::kBanner)},
                               {Kind::kTelnet, boards.add(BoardKind::kTelnet)},
                               {Kind::kSilent, boards.add(BoardKind::kSilent)},
                               {Kind::kClosed, LoopbackBoards::closedPort()}};
  boards.serve();
  ScratchDirectory dir;
  const CommandOutput built = runCommand(std::string("'") + HRMD_QUILLBRN_BINARY +
                                         "' -q --wide --install db '" + list.string() + "' 2>&1");
  ASSERT_EQ(built.status, 0) << built.text;

  ListResolver resolver;
  LoopbackConnector connector(ports);
  // Nothing more comes once every board has the connections made to it.
  JumpingPoller poller([&] { return boards.accepted() >= connector.live(); }, 20);
  quillbrn::ProbeNetwork network{resolver, connector, poller};
  quillbrn::PosixDisk disk;
  std::ostringstream out, err;
  ASSERT_EQ(quillbrn::runQuillbrn(disk, {"--probe", "db", "--probe-allow", "127.0.0.0/8"}, out, err,
                                  std::time(nullptr), &network),
            0)
      << err.str();
  std::cout << out.str();
  EXPECT_TRUE(std::regex_match(
      out.str(), std::regex("quillbrn: [0-9]+ telnet addresses tried in [0-9]+ s: [0-9]+ answered, "
                            "[0-9]+ silent, [0-9]+ refused, [0-9]+ no answer, [0-9]+ names? not "
                            "found, [0-9]+ not tried\n")))
      << out.str();
}

}  // namespace
}  // namespace hrmd::testing
