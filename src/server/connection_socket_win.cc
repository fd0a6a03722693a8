// Connection sockets over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "server/connection_socket.h"

namespace tickwell {
namespace {

SOCKET handle_of(NativeSocket socket) { return static_cast<SOCKET>(socket); }

// Winsock takes int sizes; larger requests move in more than one call.
int chunk(std::size_t size) { return size > 1u << 30 ? 1 << 30 : static_cast<int>(size); }

// Must run right after the socket call, on the same thread: another Winsock call in between could
// replace the error it reads. An interrupted call counts as `not_ready`, so the caller tries
// again.
SocketTransfer outcome_of(int result) {
  if (result > 0) return {SocketTransfer::moved, static_cast<std::size_t>(result)};
  if (result == 0) return {SocketTransfer::peer_closed};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINTR) return {SocketTransfer::not_ready};
  return {SocketTransfer::failed};
}

}  // namespace

bool set_listen_backlog(NativeSocket, int) {
  // Winsock keeps the depth of the first listen when a listening socket is
  // asked again.
  return false;
}

bool make_non_blocking(NativeSocket socket) {
  u_long yes = 1;
  return ::ioctlsocket(handle_of(socket), FIONBIO, &yes) == 0;
}

SocketTransfer receive_now(NativeSocket socket, char* buffer, std::size_t size) {
  return outcome_of(::recv(handle_of(socket), buffer, chunk(size), 0));
}

SocketTransfer send_now(NativeSocket socket, const char* data, std::size_t size) {
  const int sent = ::send(handle_of(socket), data, chunk(size), 0);
  // Caught before `outcome_of`, which would take the zero for the peer's end of stream.
  if (sent == 0 && size > 0) return {SocketTransfer::failed};
  return outcome_of(sent);
}

bool wait_until_ready(NativeSocket socket, bool for_writing, std::chrono::milliseconds timeout) {
  WSAPOLLFD entry{};
  entry.fd = handle_of(socket);
  entry.events = for_writing ? POLLWRNORM : POLLRDNORM;
  // Only a zero, the time running out, gives false. An error (-1) counts as ready, so that the
  // caller's next send or receive reports it. The timeout must not be negative, which would wait
  // for ever.
  return ::WSAPoll(&entry, 1, static_cast<INT>(timeout.count())) != 0;
}

bool has_unread_input(NativeSocket socket) {
  u_long count = 0;
  // A failed query counts as no input, and so does a peer that has closed with nothing left to
  // read.
  return ::ioctlsocket(handle_of(socket), FIONREAD, &count) == 0 && count > 0;
}

void end_sending(NativeSocket socket) { ::shutdown(handle_of(socket), SD_SEND); }

// The handle is left open because the connection's own thread may still be using it; that thread
// closes it later, in `release`.
void cut_connection(NativeSocket socket) { ::shutdown(handle_of(socket), SD_BOTH); }

void close_connection_socket(NativeSocket socket) { ::closesocket(handle_of(socket)); }

}  // namespace tickwell
