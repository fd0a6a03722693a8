// Port probes over Winsock. Windows' SO_REUSEADDR lets a socket take over a
// port another program is bound to, so both the probe and the server use
// SO_EXCLUSIVEADDRUSE instead: a port in use is then reported as taken, and
// nobody can take over the server's port while it serves.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "server/port_probe.h"

namespace tickwell {
namespace {

// Runs the port probes on short-lived sockets, with Winsock started on first use. Both
// `ipv4_address` and `SocketHandle` call `ensure_winsock`, because name lookup and socket creation
// fail without it. The static initialiser runs once even when several threads arrive together, and
// its result is kept, so after a failed start each later call throws as well. A probe then
// resolves the host, opens a socket, tries it and closes it on return.
void ensure_winsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("cannot start Windows sockets");
}

class SocketHandle {
 public:
  explicit SocketHandle(const std::string& host) {
    ensure_winsock();
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // SOCKET is an unsigned type, so failure is told by INVALID_SOCKET and not by a negative
    // value. Winsock keeps its error apart from `errno`, hence WSAGetLastError.
    if (socket_ == INVALID_SOCKET) {
      throw std::runtime_error("cannot create a socket for " + host + ": error " +
                               std::to_string(::WSAGetLastError()));
    }
  }
  ~SocketHandle() { ::closesocket(socket_); }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

sockaddr_in ipv4_address(const std::string& host, int port) {
  ensure_winsock();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    throw std::runtime_error("cannot find the IPv4 address of " + host);
  }
  sockaddr_in address{};
  // Copied out before `freeaddrinfo`, which releases the memory `ai_addr` points to.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = ::htons(static_cast<u_short>(port));
  return address;
}

bool bind_to(const SocketHandle& socket, const sockaddr_in& address) {
  return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

bool port_binds(const std::string& host, int port) {
  const sockaddr_in address = ipv4_address(host, port);
  SocketHandle socket(host);
  BOOL yes = TRUE;
  // Must come before `bind` to have an effect. Winsock declares the option value as `const char*`,
  // hence the cast.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&yes), sizeof yes) != 0) {
    throw std::runtime_error("cannot set exclusive address use on a socket for " + host);
  }
  return bind_to(socket, address);
}

int system_assigned_port(const std::string& host) {
  const sockaddr_in address = ipv4_address(host, 0);
  SocketHandle socket(host);
  // Needs no exclusive use: with port 0 the system picks a port that is not in use.
  if (!bind_to(socket, address)) {
    throw std::runtime_error("cannot bind a system-assigned port on " + host);
  }
  sockaddr_in bound{};
  int length = sizeof bound;
  // Reads back the number the system chose, since `address` still says 0.
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    throw std::runtime_error("cannot read the port assigned on " + host);
  }
  return ::ntohs(bound.sin_port);
}

bool port_accepts(const std::string& host, int port) {
  const sockaddr_in address = ipv4_address(host, port);
  SocketHandle socket(host);
  return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// To be called before the socket is bound; the handle stays the caller's to close.
void set_address_reuse_only(std::uintptr_t socket_handle) {
  BOOL yes = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket_handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace tickwell
