// Asking the system which loopback ports can be bound or take connections,
// and the socket option the page server's listening socket uses.
#pragma once

#include <cstdint>
#include <string>

namespace tickwell {

// Whether a fresh IPv4 TCP socket with address reuse (SO_REUSEADDR; exclusive
// use on Windows, see port_probe_win.cc) binds to (host, port). The socket
// never listens and is closed again. Returns false
// when the bind fails (port in use, access denied); throws std::runtime_error
// when the host names no IPv4 address, or the socket cannot be created or
// the option cannot be set.
bool port_binds(const std::string& host, int port);

// A port the system assigns: a fresh IPv4 TCP socket without address reuse
// is bound to (host, 0) and closed again. Throws std::runtime_error naming
// the host when no port can be had.
int system_assigned_port(const std::string& host);

// Whether a fresh IPv4 TCP socket connects to (host, port); it is closed
// again at once. Returns false when the connection is refused; throws
// std::runtime_error when the host names no IPv4 address or the socket
// cannot be created.
bool port_accepts(const std::string& host, int port);

// Sets address reuse (SO_REUSEADDR, and not SO_REUSEPORT, so that a second
// server cannot quietly share the port) on a socket the server creates; on
// Windows, where SO_REUSEADDR would let others take the port over, exclusive
// use instead. Takes the socket as the system's handle.
void set_address_reuse_only(std::uintptr_t socket_handle);

}  // namespace tickwell
