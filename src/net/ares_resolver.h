// The resolver of both programs: c-ares, which reads /etc/hosts (or the
// file the environment's CARES_HOSTS names) and asks the name servers of
// /etc/resolv.conf itself. It needs none of the C library's name service
// modules, which a statically linked glibc would load from the system at
// run time (getaddrinfo in the door archive's programs), and it runs any
// number of queries at once on the caller's poll.
#pragma once

#include <map>
#include <string>

#include "net/resolver.h"

struct ares_channeldata;
struct ares_addrinfo;

namespace hrmd::net {

class AresResolver : public Resolver {
 public:
  // The system's configuration; with `servers` ("127.0.0.1:5353", the
  // tests' own name server) those servers in place of resolv.conf's.
  explicit AresResolver(const std::string& servers = "");
  ~AresResolver() override;
  AresResolver(const AresResolver&) = delete;
  AresResolver& operator=(const AresResolver&) = delete;

  // Whether c-ares could be set up; when not, why ("Out of memory"), and
  // every query ends at once not found.
  bool ready() const { return channel_ != nullptr; }
  const std::string& trouble() const { return trouble_; }

  Query resolve(const std::string& host, Done done) override;
  void cancel(Query query) override;
  void watches(std::vector<Watch>& out) override;
  std::optional<double> deadline(double now) override;
  void process(const std::vector<pollfd>& polled) override;

 private:
  struct Pending;
  static void answered(void* arg, int status, int timeouts, ::ares_addrinfo* result);

  ares_channeldata* channel_ = nullptr;
  std::string trouble_;
  Query nextQuery_ = 1;
  std::map<Query, Done> waiting_;
};

}  // namespace hrmd::net
