// Port probes over POSIX sockets (Linux and macOS).
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "server/port_probe.h"

namespace tickwell {
namespace {

// Answers questions about ports by trying them on short-lived sockets: a probe resolves the host
// to an IPv4 address, opens a socket, binds or connects it, and leaves the closing to
// `SocketHandle`. An answer holds only for that moment, as another program may take the port right
// after. The host is resolved first, so an unknown one throws before a socket exists.
// `set_address_reuse_only` works on the caller's socket instead and leaves it open.
std::string system_error_text(int error) { return std::strerror(error); }

class SocketHandle {
 public:
  explicit SocketHandle(const std::string& host) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Throwing from the constructor means the destructor does not run, so `close` is not called
    // with -1.
    if (fd_ < 0) {
      throw std::runtime_error("cannot create a socket for " + host + ": " +
                               system_error_text(errno));
    }
  }
  ~SocketHandle() { ::close(fd_); }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

sockaddr_in ipv4_address(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0 || found == nullptr) {
    throw std::runtime_error("cannot find the IPv4 address of " + host + ": " +
                             ::gai_strerror(status));
  }
  sockaddr_in address{};
  // The first address found is used. The copy fits because the hints ask for AF_INET only, and it
  // must come before the list is freed.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

bool bind_to(const SocketHandle& socket, const sockaddr_in& address) {
  return ::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

bool port_binds(const std::string& host, int port) {
  const sockaddr_in address = ipv4_address(host, port);
  SocketHandle socket(host);
  int yes = 1;
  // Set before `bind`, so a port with nothing but old connections in TIME_WAIT counts as free.
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
    throw std::runtime_error("cannot set address reuse on a socket for " + host + ": " +
                             system_error_text(errno));
  }
  return bind_to(socket, address);
}

int system_assigned_port(const std::string& host) {
  const sockaddr_in address = ipv4_address(host, 0);
  SocketHandle socket(host);
  if (!bind_to(socket, address)) {
    throw std::runtime_error("cannot bind a system-assigned port on " + host + ": " +
                             system_error_text(errno));
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // The address passed to `bind` held port 0; only the socket knows which number it was given.
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    throw std::runtime_error("cannot read the port assigned on " + host + ": " +
                             system_error_text(errno));
  }
  return ntohs(bound.sin_port);
}

bool port_accepts(const std::string& host, int port) {
  const sockaddr_in address = ipv4_address(host, port);
  SocketHandle socket(host);
  return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void set_address_reuse_only(std::uintptr_t socket_handle) {
  int yes = 1;
  // Without the option a restart may wait for the old port to leave TIME_WAIT;
  // that is all a failure here costs, so it is not reported.
  ::setsockopt(static_cast<int>(socket_handle), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace tickwell
