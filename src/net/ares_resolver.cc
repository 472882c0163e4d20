#include "net/ares_resolver.h"

#include <ares.h>
#include <sys/socket.h>

#include <utility>

namespace hrmd::net {

// What c-ares hands back with an answer: whose query it was.
struct AresResolver::Pending {
  AresResolver* resolver;
  Query query;
};

namespace {

// ares_library_init sets c-ares up once for the program; it is not to be
// called at the same time on two threads, so once, here, for good.
bool libraryReady() {
  static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return ready;
}

std::string whyNotFound(int status) {
  switch (status) {
    case ARES_ENOTFOUND:
    case ARES_ENODATA:
    case ARES_ENONAME:
      return "not found";
    case ARES_ETIMEOUT:
      return "the name servers did not answer";
    default:
      return ares_strerror(status);
  }
}

}  // namespace

AresResolver::AresResolver(const std::string& servers) {
  if (!libraryReady()) {
    trouble_ = "c-ares could not be set up";
    return;
  }
  ares_channel channel = nullptr;
  ares_options options{};
  if (const int status = ares_init_options(&channel, &options, 0); status != ARES_SUCCESS) {
    trouble_ = ares_strerror(status);
    return;
  }
  if (!servers.empty()) {
    if (const int status = ares_set_servers_ports_csv(channel, servers.c_str());
        status != ARES_SUCCESS) {
      trouble_ = ares_strerror(status);
      ares_destroy(channel);
      return;
    }
  }
  channel_ = channel;
}

AresResolver::~AresResolver() {
  // Every query still under way is answered once more, as destroyed: no
  // one waits for them any more.
  waiting_.clear();
  if (channel_ != nullptr) ares_destroy(channel_);
}

Resolver::Query AresResolver::resolve(const std::string& host, Done done) {
  const Query query = nextQuery_++;
  if (channel_ == nullptr) {
    done({false, {}, trouble_});
    return query;
  }
  waiting_.emplace(query, std::move(done));
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // CARES_HOSTS, when set, names the hosts file to read for /etc/hosts.
  hints.ai_flags = ARES_AI_ENVHOSTS;
  ares_getaddrinfo(channel_, host.c_str(), nullptr, &hints, &AresResolver::answered,
                   new Pending{this, query});
  return query;
}

void AresResolver::cancel(Query query) {
  waiting_.erase(query);
}

void AresResolver::answered(void* arg, int status, int /*timeouts*/, ::ares_addrinfo* result) {
  const Pending pending = *static_cast<Pending*>(arg);
  delete static_cast<Pending*>(arg);
  Resolution resolution;
  resolution.found = status == ARES_SUCCESS;
  if (resolution.found && result != nullptr) {
    for (const ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
      if (const std::optional<IpAddress> address =
              IpAddress::fromSocketAddress(node->ai_addr, node->ai_addrlen)) {
        resolution.addresses.push_back(*address);
      }
    }
  } else if (!resolution.found) {
    resolution.why = whyNotFound(status);
  }
  if (result != nullptr) ares_freeaddrinfo(result);
  if (status == ARES_EDESTRUCTION) return;
  const auto it = pending.resolver->waiting_.find(pending.query);
  if (it == pending.resolver->waiting_.end()) return;  // cancelled
  const Done done = std::move(it->second);
  pending.resolver->waiting_.erase(it);
  done(resolution);
}

void AresResolver::watches(std::vector<Watch>& out) {
  if (channel_ == nullptr) return;
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  const int bits = ares_getsock(channel_, sockets, ARES_GETSOCK_MAXNUM);
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    short events = 0;
    if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
    if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
    if (events != 0) out.push_back({sockets[i], events});
  }
}

std::optional<double> AresResolver::deadline(double now) {
  if (channel_ == nullptr) return std::nullopt;
  timeval left{};
  if (ares_timeout(channel_, nullptr, &left) == nullptr) return std::nullopt;
  return now + static_cast<double>(left.tv_sec) + static_cast<double>(left.tv_usec) / 1e6;
}

void AresResolver::process(const std::vector<pollfd>& polled) {
  if (channel_ == nullptr) return;
  std::vector<Watch> mine;
  watches(mine);
  bool any = false;
  for (const Watch& watch : mine) {
    const short revents = eventsOf(polled, watch.fd);
    if (revents == 0) continue;
    any = true;
    const bool readable = (revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    const bool writable = (revents & POLLOUT) != 0;
    ares_process_fd(channel_, readable ? watch.fd : ARES_SOCKET_BAD,
                    writable ? watch.fd : ARES_SOCKET_BAD);
  }
  // The queries whose time is up are retried or ended by a call with no
  // descriptor.
  if (!any) ares_process_fd(channel_, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

}  // namespace hrmd::net
