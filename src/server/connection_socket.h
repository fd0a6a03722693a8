// The few calls the page server makes on its sockets besides the HTTP
// library's: moving bytes without waiting, waiting with a bound, cutting and
// closing connections, and the depth of the listening socket's queue.
// One file per platform (connection_socket_posix.cc, connection_socket_win.cc).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tickwell {

// The system's handle of a socket (a descriptor, or a Windows SOCKET).
using NativeSocket = std::uintptr_t;

// What a call that does not wait did with the bytes it was given.
struct SocketTransfer {
  enum Outcome { moved, not_ready, peer_closed, failed };
  Outcome outcome;
  std::size_t count = 0;  // bytes moved, when `outcome` is `moved`
};

// Lets a listening socket queue up to `backlog` connections not yet
// accepted; false when the system refuses.
bool set_listen_backlog(NativeSocket socket, int backlog);

// Puts the socket in non-blocking mode; false when the system refuses.
bool make_non_blocking(NativeSocket socket);

// Reads up to `size` bytes of what has arrived: `moved` with the count,
// `not_ready` when nothing has, `peer_closed` at the end of the stream,
// `failed` when the connection broke.
SocketTransfer receive_now(NativeSocket socket, char* buffer, std::size_t size);

// Sends as much of `data` as the socket takes now: `moved` with the count,
// `not_ready` when it takes nothing yet, `failed` when the connection broke
// (never a signal).
SocketTransfer send_now(NativeSocket socket, const char* data, std::size_t size);

// Waits until the socket can be read (or written, with `for_writing`), or
// has failed or been cut, for at most `timeout`. Returns false when the time
// ran out first.
bool wait_until_ready(NativeSocket socket, bool for_writing, std::chrono::milliseconds timeout);

// Whether bytes have arrived that no one has read yet. Does not wait.
bool has_unread_input(NativeSocket socket);

// Ends the sending direction: the peer reads what was sent, then the end.
void end_sending(NativeSocket socket);

// Ends both directions at once, so that a thread waiting on the socket or
// moving bytes through it stops at once. The handle stays open.
void cut_connection(NativeSocket socket);

// Releases the handle.
void close_connection_socket(NativeSocket socket);

}  // namespace tickwell
