// A name server on loopback for the tests of the real resolver: it answers
// the A and AAAA questions of the names a test gives it, and every other
// name with "no such name" (NXDOMAIN), over UDP, on a thread of its own
// until the object goes. No test then asks any name server of the machine's.
#pragma once

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace hrmd::testing {

class FakeNameServer {
 public:
  // `names`: each name (lower case, no final '.') and its addresses as text.
  explicit FakeNameServer(std::map<std::string, std::vector<std::string>> names);
  ~FakeNameServer();
  FakeNameServer(const FakeNameServer&) = delete;
  FakeNameServer& operator=(const FakeNameServer&) = delete;

  // "127.0.0.1:PORT", as net::AresResolver takes its servers.
  std::string server() const;

 private:
  void run();
  std::string answer(const std::string& query) const;

  std::map<std::string, std::vector<std::string>> names_;
  int fd_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace hrmd::testing
