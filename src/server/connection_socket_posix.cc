// Connection sockets over POSIX (Linux and macOS).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "server/connection_socket.h"

namespace tickwell {
namespace {

int fd_of(NativeSocket socket) { return static_cast<int>(socket); }

// macOS has no MSG_NOSIGNAL; its sockets are told once (SO_NOSIGPIPE).
#if defined(MSG_NOSIGNAL)
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#else
constexpr int SEND_FLAGS = 0;
#endif

SocketTransfer outcome_of(ssize_t result) {
  if (result > 0) return {SocketTransfer::moved, static_cast<std::size_t>(result)};
  if (result == 0) return {SocketTransfer::peer_closed};
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {SocketTransfer::not_ready};
  return {SocketTransfer::failed};
}

}  // namespace

bool set_listen_backlog(NativeSocket socket, int backlog) {
  // Listening again on a listening socket only sets the new depth.
  return ::listen(fd_of(socket), backlog) == 0;
}

bool make_non_blocking(NativeSocket socket) {
#if defined(SO_NOSIGPIPE)
  int yes = 1;
  ::setsockopt(fd_of(socket), SOL_SOCKET, SO_NOSIGPIPE, &yes, sizeof yes);
#endif
  const int flags = ::fcntl(fd_of(socket), F_GETFL);
  return flags >= 0 && ::fcntl(fd_of(socket), F_SETFL, flags | O_NONBLOCK) == 0;
}

SocketTransfer receive_now(NativeSocket socket, char* buffer, std::size_t size) {
  return outcome_of(::recv(fd_of(socket), buffer, size, 0));
}

SocketTransfer send_now(NativeSocket socket, const char* data, std::size_t size) {
  const ssize_t sent = ::send(fd_of(socket), data, size, SEND_FLAGS);
  // A send of some bytes that moves none is a broken connection, not an end.
  if (sent == 0 && size > 0) return {SocketTransfer::failed};
  return outcome_of(sent);
}

bool wait_until_ready(NativeSocket socket, bool for_writing, std::chrono::milliseconds timeout) {
  pollfd entry{fd_of(socket), static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
  const int result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  // An interrupted wait counts as ready: the caller's next call says what is.
  return result != 0;
}

bool has_unread_input(NativeSocket socket) {
  int count = 0;
  return ::ioctl(fd_of(socket), FIONREAD, &count) == 0 && count > 0;
}

void end_sending(NativeSocket socket) { ::shutdown(fd_of(socket), SHUT_WR); }

void cut_connection(NativeSocket socket) { ::shutdown(fd_of(socket), SHUT_RDWR); }

void close_connection_socket(NativeSocket socket) { ::close(fd_of(socket)); }

}  // namespace tickwell
