// The page server on real loopback sockets: port choice, the URL, stopping,
// the headers of every answer, and requests that try to leave the folder.
#include "server/local_ui_server.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/port_probe.h"
#include "server/test_support.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

// A listening socket on 127.0.0.1 that keeps a port taken for the test.
class HeldPort {
 public:
  // Nothing is thrown when the port cannot be had, so a test has to look at `held()` before
  // relying on it. Port 0 lets the system pick, and `port()` then tells which one it was.
  explicit HeldPort(int port, bool reuse_port = false) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The option only counts when set before `bind`, so it has to stay above that call.
    if (reuse_port) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Listening is part of holding the port: on Linux two sockets with SO_REUSEADDR may both bind
    // one port as long as neither listens, so a socket that was only bound would not make
    // `port_binds` return false.
    held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 1) == 0;
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { ::close(fd_); }
  bool held() const { return held_; }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  int port_ = 0;
};

using testing::Answer;
using testing::exchange_raw;
using testing::free_port;
using testing::get;
using testing::ServedFolder;

// No socket is opened here; the probe is a pair of lambdas, so the result does not depend on which
// ports this machine has in use.
TEST(ChoosePort, TriesPreferredThenFixedFallbacksThenSystem) {
  struct Case {
    const char* name;
    std::set<int> free;
    int preferred;
    int want;
  };
  // Ports missing from `free` count as taken. In the last row 5000 and 38422 are taken, so 38423
  // is wanted; 5001 is free but must not be chosen just for following the preferred port.
  const Case cases[] = {
      {"preferred free", {38421, 38422}, 38421, 38421},
      {"first fallback", {38422, 38423}, 38421, 38422},
      {"last fallback", {38424}, 38421, 38424},
      {"all taken", {}, 38421, 50000},
      {"fallbacks stay fixed for another preferred port", {5001, 38423}, 5000, 38423},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> tried;
    const PortProbe probe{
        [&](int port) {
          // Every question is recorded, taken or free, so that the order of probing can be
          // compared and not only the port chosen.
          tried.push_back(port);
          return c.free.count(port) > 0;
        },
        [] { return 50000; },
    };
    EXPECT_EQ(c.want, choose_port(c.preferred, probe));
    // The full order is cut to as many ports as were asked: for "first fallback" that leaves
    // 38421, 38422. A fifth probe would fail too, because `resize` would then pad the list with a
    // 0.
    std::vector<int> order = {c.preferred, 38422, 38423, 38424};
    order.resize(tried.size());
    EXPECT_EQ(order, tried);
  }
}

TEST(PortProbe, HeldPortDoesNotBindFreeOneDoes) {
  HeldPort held(0);
  ASSERT_TRUE(held.held());
  EXPECT_FALSE(port_binds("127.0.0.1", held.port()));
  EXPECT_TRUE(port_binds("127.0.0.1", free_port()));
  // An unknown host throws instead of returning false, so that a wrong host is not mistaken for a
  // port in use.
  EXPECT_THROW(port_binds("not an address", 80), std::runtime_error);
}

TEST_F(ServedFolder, UrlNamesPreferredPortBeforeStartAndTakesAnyPath) {
  LocalUiServer server(ui_, "127.0.0.1", 40111);
  EXPECT_EQ("http://127.0.0.1:40111/index.html", server.url());
  // The space, `?` and `#` come back without percent-encoding; a path that needs encoding has to
  // arrive encoded.
  EXPECT_EQ("http://127.0.0.1:40111/a b?x=1#y", server.url("/a b?x=1#y"));
  EXPECT_EQ(40111, server.port());
  server.stop();  // before start: nothing to do
  EXPECT_FALSE(server.serving());
}

TEST_F(ServedFolder, ServesOnPreferredPortAndStopsTwice) {
  const int port = free_port();
  LocalUiServer server(ui_, "127.0.0.1", port);
  server.start();
  // Holds as long as no other program takes the port between `free_port` closing its socket and
  // `start` binding it.
  EXPECT_EQ(port, server.port());
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(port) + "/index.html", server.url());
  const Answer page = get(port, "/index.html");
  EXPECT_EQ(200, page.status);
  EXPECT_EQ("<!doctype html><title>page</title>", page.body);
  EXPECT_EQ("text/html; charset=utf-8", page.header("Content-Type"));
  // Browsers refuse to run a module script that is not sent with a JavaScript type, so the `.mjs`
  // ending needs its own check.
  EXPECT_EQ("text/javascript; charset=utf-8", get(port, "/app.mjs").header("Content-Type"));
  // A path ending in a slash is answered with the `index.html` of that folder.
  EXPECT_EQ("sub page", get(port, "/sub/").body);
  EXPECT_EQ(200, get(port, "/alias.html?v=2").status) << "a link that stays inside is served";
  EXPECT_THROW(server.start(), std::runtime_error);
  EXPECT_EQ(200, get(port, "/index.html").status) << "a second start leaves the server serving";

  server.stop();
  server.stop();
  EXPECT_FALSE(server.serving());
  // `port_binds` sets SO_REUSEADDR, so connections from the requests above that linger in
  // TIME_WAIT do not make the port look taken; a socket still listening would.
  EXPECT_TRUE(port_binds("127.0.0.1", port)) << "the port is released";
  // Status 0 stands for no answer at all: `exchange_raw` returns an empty `Answer` when it cannot
  // connect.
  EXPECT_EQ(0, get(port, "/index.html").status);
}

TEST_F(ServedFolder, FallsBackWhenPreferredPortIsTaken) {
  HeldPort preferred(0);
  ASSERT_TRUE(preferred.held());
  LocalUiServer server(ui_, "127.0.0.1", preferred.port());
  server.start();
  EXPECT_NE(preferred.port(), server.port());
  EXPECT_EQ(200, get(server.port(), "/index.html").status);
  // Another run of Tickwell may hold one of the fixed fallbacks meanwhile;
  // whichever port was chosen, it is one that was free.
  const std::set<int> fixed(std::begin(FALLBACK_UI_PORTS), std::end(FALLBACK_UI_PORTS));
  const bool fixed_fallback = fixed.count(server.port()) > 0;
  const bool system_port = server.port() >= 1024 && !fixed_fallback;
  // Between them the two flags accept any port from 1024 up; that the taken port was avoided is
  // checked by the comparison above.
  EXPECT_TRUE(fixed_fallback || system_port);
}

TEST_F(ServedFolder, AllCandidatesTakenGivesSystemPort) {
  HeldPort preferred(0);
  // Kept by pointer because a `HeldPort` closes its descriptor when destroyed: a vector of plain
  // objects would copy them as it grows, and destroying the old ones would free ports still meant
  // to be held.
  std::vector<std::unique_ptr<HeldPort>> fallbacks;
  for (int port : FALLBACK_UI_PORTS) {
    fallbacks.push_back(std::make_unique<HeldPort>(port));
    // Held elsewhere is taken all the same, but could be freed at any moment.
    if (!fallbacks.back()->held()) GTEST_SKIP() << "port " << port << " is in use elsewhere";
  }
  LocalUiServer server(ui_, "127.0.0.1", preferred.port());
  server.start();
  EXPECT_NE(preferred.port(), server.port());
  for (int port : FALLBACK_UI_PORTS) EXPECT_NE(port, server.port());
  EXPECT_EQ(200, get(server.port(), "/index.html").status);
}

TEST_F(ServedFolder, NoSecondBindOfTheServingPort) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  // Address reuse does not help the probe here, since the server's socket is listening.
  EXPECT_FALSE(port_binds("127.0.0.1", server.port()));
  // A socket asking to share the port would succeed if the server had
  // enabled port sharing (SO_REUSEPORT) for the same user.
  HeldPort sharer(server.port(), /*reuse_port=*/true);
  EXPECT_FALSE(sharer.held());
}

TEST_F(ServedFolder, EveryAnswerCarriesNoStoreOnceAndThePolicy) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  struct Case {
    const char* name;
    std::string head;
    int status;
  };
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // `exchange_raw` reads until the server closes, so a request that left the connection open would
  // wait for the receive timeout of 10 seconds.
  const std::string tail = " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  // `/out.txt` exists as a link to the secret, yet must give the same 404 as a missing file. The
  // malformed row has neither a Host line nor an HTTP version and still has to get the full set of
  // headers.
  const Case cases[] = {
      {"file", "GET /index.html" + tail, 200},
      {"head", "HEAD /index.html" + tail, 200},
      {"missing", "GET /nothing.js" + tail, 404},
      {"refused by the guard", "GET /out.txt" + tail, 404},
      {"other method",
       "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 0\r\nConnection: close\r\n\r\n",
       405},
      {"another host", "GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 421},
      {"malformed request", "NONSENSE\r\n\r\n", 400},
      {"not modified asked",
       "GET /index.html HTTP/1.1\r\n" + host + "If-None-Match: \"x\"\r\nConnection: close\r\n\r\n",
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = exchange_raw(port, c.head);
    EXPECT_EQ(c.status, answer.status);
    // Counted as well as read, because `header` returns just one value and would hide a header
    // sent twice.
    EXPECT_EQ(1u, answer.count("Cache-Control"));
    EXPECT_EQ("no-store", answer.header("Cache-Control"));
    EXPECT_EQ(1u, answer.count("Content-Security-Policy"));
    EXPECT_EQ("default-src 'self'; frame-ancestors 'none'",
              answer.header("Content-Security-Policy"));
    EXPECT_EQ("nosniff", answer.header("X-Content-Type-Options"));
  }
}

TEST_F(ServedFolder, NothingOutsideTheFolderIsServed) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const std::string absolute_secret = path_text(base_ / "secret.txt");
  // Covers plain `..`, its encoded forms (%2e is a dot, %2f a slash), links that lead out of the
  // folder, and %00, a zero byte that would end the name early in a C string. They are sent as
  // written, with no client library to resolve the dots first.
  const char* targets[] = {
      "/../secret.txt",
      "/sub/../../secret.txt",
      "/%2e%2e/secret.txt",
      "/%2E%2E%2Fsecret.txt",
      "/sub%2f..%2f..%2fsecret.txt",
      "/nothing/../../secret.txt",
      "/out.txt",
      "/outdir/secret.txt",
      "/outdir/ui/../secret.txt",
      "/index.html%00.png",
      "/%00/../../secret.txt",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    const Answer answer = get(server.port(), target);
    // Status 0 fails as well, so a dropped connection does not pass for a refusal.
    EXPECT_TRUE(answer.status == 400 || answer.status == 404) << answer.status;
    EXPECT_THAT(answer.body, ::testing::Not(::testing::HasSubstr("SECRET")));
  }
  // The absolute path already starts with a slash, so the target starts with two. This matters
  // because joining a `std::filesystem::path` with an absolute one discards the left side, here
  // the served folder.
  const Answer doubled = get(server.port(), "/" + absolute_secret);
  EXPECT_EQ(404, doubled.status);
  EXPECT_EQ(400, get(server.port(), "/index.html%00.png").status);
}

TEST_F(ServedFolder, ParkedAnswerGoesOnceToAGetNamingThisServer) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  // Atomic because the callback counts on the server's thread while the test reads here.
  std::atomic<int> sent{0};
  server.after_answer([&sent] { ++sent; });
  server.start();
  const int port = server.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const auto request = [&](const std::string& method, const std::string& path,
                           const std::string& host_line) {
    // Compression is offered so that a server making use of it would fail the comparison with
    // `text` below.
    return exchange_raw(port, method + " " + path + " HTTP/1.1\r\n" + host_line +
                                  "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n");
  };
  // Each number added is the length of the text so far, so no two are alike and a lost, repeated
  // or swapped piece changes the result. The `ã` adds a character of two bytes in UTF-8.
  std::string text = "{\"tasks\": [\"S\u00e3o\"";
  while (text.size() < (1 << 20)) text += ", \"" + std::to_string(text.size()) + "\"";
  text += "]}";

  const std::string path = server.park_answer(text);
  EXPECT_THAT(path, ::testing::MatchesRegex("/answers/[0-9a-f]{32}"));
  // Requests that may not take it leave it where it is.
  EXPECT_EQ(404, request("HEAD", path, host).status);
  EXPECT_EQ(421,
            request("GET", path, "Host: rebound.example:" + std::to_string(port) + "\r\n").status);
  EXPECT_EQ(405, request("POST", path, host).status);
  const Answer answer = request("GET", path, host);
  EXPECT_EQ(200, answer.status);
  EXPECT_EQ(text, answer.body) << "whole and unchanged";
  EXPECT_EQ("application/json; charset=utf-8", answer.header("Content-Type"));
  EXPECT_EQ("no-store", answer.header("Cache-Control"));
  EXPECT_EQ(404, request("GET", path, host).status) << "taken once";
  // The client can have the whole answer before the server's thread gets to the callback, so the
  // count is waited for.
  EXPECT_TRUE(testing::wait_for([&sent] { return sent == 1; }, std::chrono::seconds(10)));

  // Only a ticket held now is answered; the oldest goes when more are parked.
  std::vector<std::string> paths;
  // With room for four, parking "[4]" pushes out "[0]"; the other four stay.
  for (int i = 0; i < 5; ++i) paths.push_back(server.park_answer("[" + std::to_string(i) + "]"));
  // "/answers/" has 9 characters, so `substr(9, 31)` is a ticket without its last digit, and the
  // row after it has one digit too many: only a whole ticket matches. "[4]" is fetched before
  // "[1]", so age does not decide what may be taken.
  const struct {
    std::string path;
    int status;
    const char* body;
  } cases[] = {
      {paths[0], 404, ""},
      {paths[4], 200, "[4]"},
      {paths[1], 200, "[1]"},
      {"/answers/" + std::string(32, '0'), 404, ""},
      {"/answers/" + paths[2].substr(9, 31), 404, ""},
      {paths[3] + "0", 404, ""},
      {"/answers/", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Answer got = request("GET", c.path, host);
    EXPECT_EQ(c.status, got.status);
    if (c.status == 200) {
      EXPECT_EQ(c.body, got.body);
    }
  }
}

// A whole large checklist takes the page longer than a request's deadline;
// read at a steady pace it comes whole.
TEST_F(ServedFolder, LargeAnswerReadSteadilyOutlastsTheDeadline) {
  ConnectionLimits limits;
  limits.request_deadline = std::chrono::milliseconds(300);
  LocalUiServer server(ui_, "127.0.0.1", free_port(), limits);
  server.start();
  const std::string text = "[\"" + std::string(6 << 20, 'x') + "\"]";
  const std::string path = server.park_answer(text);
  // The small receive buffer keeps the server from handing most of the text to the system early,
  // which would end its sending before the deadline.
  testing::Connection client(server.port(), 10, 64 * 1024);
  ASSERT_TRUE(client.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n"));
  std::string raw;
  char buffer[64 * 1024];
  const auto start = std::chrono::steady_clock::now();
  // One read takes at most 65,536 bytes and the text has 6,291,460, so at least 97 reads are
  // needed; with 10 ms of sleep after each, that is 970 ms or more against a deadline of 300 ms.
  for (ssize_t n; (n = ::recv(client.fd(), buffer, sizeof buffer, 0)) > 0;) {
    raw.append(buffer, static_cast<size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(std::chrono::steady_clock::now() - start, limits.request_deadline)
      << "the reading must outlast the deadline for this test to mean anything";
  const testing::Answer answer = testing::parse_answer(raw);
  EXPECT_EQ(200, answer.status);
  // Has to stop the test here: with a shorter `raw` the unsigned subtraction below would wrap
  // round and `substr` would throw.
  ASSERT_GE(raw.size(), text.size());
  EXPECT_EQ(text, raw.substr(raw.size() - text.size())) << "whole and unchanged";
}

TEST_F(ServedFolder, StartFailsOnMissingFolderOrBadHost) {
  LocalUiServer missing(base_ / "absent", "127.0.0.1", free_port());
  EXPECT_THROW(missing.start(), std::runtime_error);
  EXPECT_FALSE(missing.serving());
  // Names under `.invalid` are reserved never to resolve, so this fails on any network.
  LocalUiServer bad_host(ui_, "no.such.host.invalid", free_port());
  EXPECT_THROW(bad_host.start(), std::runtime_error);
}

}  // namespace
}  // namespace tickwell
