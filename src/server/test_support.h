// Helpers for the server tests: a raw loopback client that sends requests
// byte for byte (so that no client library tidies them first) and never
// waits long, and a served folder with links in and out.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "server/port_probe.h"

namespace tickwell::testing {

struct Answer {
  int status = 0;
  std::multimap<std::string, std::string> headers;
  std::string body;
  size_t count(const std::string& name) const { return headers.count(name); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// The first answer in `raw` (status 0 when there is none).
inline Answer parse_answer(const std::string& raw) {
  Answer answer;
  const size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.size() < 12) return answer;
  answer.status = std::stoi(raw.substr(9, 3));
  answer.body = raw.substr(end + 4);
  size_t line = raw.find("\r\n") + 2;
  while (line < end) {
    const size_t next = raw.find("\r\n", line);
    const std::string text = raw.substr(line, next - line);
    const size_t colon = text.find(':');
    answer.headers.emplace(text.substr(0, colon),
                           text.substr(text.find_first_not_of(' ', colon + 1)));
    line = next + 2;
  }
  return answer;
}

// A client socket on 127.0.0.1; every send and receive gives up after
// `timeout_seconds`, so that a server that never answers fails a test
// instead of hanging it. A `receive_buffer` size keeps what the server can
// send ahead of the client's reading small.
class Connection {
 public:
  explicit Connection(int port, int timeout_seconds = 10, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    timeval timeout{timeout_seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  // Whether all of `data` went out.
  bool send(const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Everything until the server closes (or the timeout).
  std::string receive_all() {
    std::string raw;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, n);
    return raw;
  }
  // One answer, read as far as its Content-Length says, whether or not the
  // server closes after it.
  Answer receive_answer();
  // Whether the server has ended the connection (sent its end or a reset).
  // Does not wait.
  bool closed_by_server() const {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return true;
    return info.tcpi_state != TCP_ESTABLISHED;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

inline Answer Connection::receive_answer() {
  std::string raw;
  char buffer[65536];
  for (;;) {
    const size_t end = raw.find("\r\n\r\n");
    if (end != std::string::npos) {
      Answer answer = parse_answer(raw);
      const std::string length = answer.header("Content-Length");
      const size_t body_length = length.empty() ? 0 : std::stoul(length);
      if (raw.size() >= end + 4 + body_length) {
        answer.body = raw.substr(end + 4, body_length);
        return answer;
      }
    }
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return parse_answer(raw);
    raw.append(buffer, static_cast<size_t>(n));
  }
}

// Sends `head` as it stands and reads the whole answer.
inline Answer exchange_raw(int port, const std::string& head) {
  Connection connection(port);
  if (!connection.connected()) return {};
  connection.send(head);
  return parse_answer(connection.receive_all());
}

// A GET of `target` naming the server as a browser does, closing after.
inline std::string get_head(int port, const std::string& target,
                            const std::string& extra_headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         extra_headers + "Connection: close\r\n\r\n";
}

inline Answer get(int port, const std::string& target) {
  return exchange_raw(port, get_head(port, target));
}

// A loopback port free at the moment.
inline int free_port() { return system_assigned_port("127.0.0.1"); }

// Whether `condition` came true within `timeout`, looking every 10 ms.
inline bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Descriptors this process holds open now.
inline size_t open_descriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// This process's resident memory, in kB.
inline long resident_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// ui/ with an index page, a subfolder, links in and out; a secret beside ui/.
class ServedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    base_ = fs::temp_directory_path() /
            ("tickwell_server_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    ui_ = base_ / "ui";
    write_text(ui_ / "index.html", "<!doctype html><title>page</title>");
    write_text(ui_ / "app.mjs", "export {};");
    write_text(ui_ / "sub" / "index.html", "sub page");
    write_text(base_ / "secret.txt", "SECRET");
    fs::create_symlink(ui_ / "index.html", ui_ / "alias.html");
    fs::create_symlink(base_ / "secret.txt", ui_ / "out.txt");
    fs::create_symlink(base_, ui_ / "outdir");
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  std::filesystem::path base_;
  std::filesystem::path ui_;
};

}  // namespace tickwell::testing
