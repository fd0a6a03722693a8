// The page server against local clients that misbehave: slow, idle, stuck,
// oversized, numerous, or naming another host. Every client here is bounded
// in count and time and talks to 127.0.0.1 only.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/local_ui_server.h"
#include "server/port_probe.h"
#include "server/test_support.h"

namespace tickwell {
namespace {

using std::chrono::milliseconds;
using testing::Answer;
using testing::Connection;
using testing::free_port;
using testing::ServedFolder;
using testing::wait_for;
using Clock = std::chrono::steady_clock;
using Connections = std::vector<std::unique_ptr<Connection>>;

std::string host_line(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

Connections connect_many(int port, int count) {
  Connections connections;
  for (int i = 0; i < count; ++i) {
    connections.push_back(std::make_unique<Connection>(port));
    EXPECT_TRUE(connections.back()->connected());
  }
  return connections;
}

// Sends one more byte of a header on each connection every `interval`, from
// a thread of its own, until destroyed.
class Trickle {
 public:
  Trickle(Connections& connections, milliseconds interval) {
    thread_ = std::thread([this, &connections, interval] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!done_) {
        for (auto& connection : connections) connection->send("x");
        stopped_.wait_for(lock, interval, [this] { return done_; });
      }
    });
  }
  ~Trickle() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool done_ = false;
  std::thread thread_;
};

class HostileClients : public ServedFolder {
 protected:
  // A file larger than what the system's socket buffers hold between the
  // server and a client that reads none of it (with a small receive buffer).
  void write_large_file() { testing::write_text(ui_ / "large.bin", std::string(8 << 20, 'L')); }
};

TEST_F(HostileClients, SlowAndIdleClientsDelayNoOtherRequest) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  Connections idle = connect_many(port, 32);
  Connections slow = connect_many(port, 32);
  for (auto& connection : slow) connection->send("GET /index.html HTTP/1.1\r\nX-Slow: ");
  {
    Trickle trickle(slow, milliseconds(100));
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      const auto start = Clock::now();
      EXPECT_EQ(200, testing::get(port, "/index.html").status);
      // The goal is 100 ms; the bound leaves room for a busy machine, and
      // stays far below what a pool filled with these clients would take.
      EXPECT_LT(Clock::now() - start, milliseconds(1000));
    }
  }
  size_t still_open = 0;
  for (const Connections* group : {&idle, &slow}) {
    for (const auto& connection : *group) still_open += !connection->closed_by_server();
  }
  EXPECT_EQ(64u, still_open) << "the requests were answered while every hostile client was served";
}

TEST_F(HostileClients, DeadlinesEndStuckConnections) {
  write_large_file();
  ConnectionLimits limits;
  limits.idle_timeout = milliseconds(300);
  limits.request_deadline = milliseconds(600);
  LocalUiServer server(ui_, "127.0.0.1", free_port(), limits);
  server.start();
  const int port = server.port();
  struct Case {
    const char* name;
    std::string first;  // sent on connecting
    std::string each;   // sent again and again while the test waits
  };
  const Case cases[] = {
      {"never sends", "", ""},
      {"sends its head a byte at a time", "GET /index.html HTTP/1.1\r\n", "x"},
      {"never reads its answer", testing::get_head(port, "/large.bin"), ""},
      {"idles after an answer", "GET /index.html HTTP/1.1\r\n" + host_line(port) + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(wait_for([&] { return server.open_connections() == 0; }, milliseconds(5000)));
    Connection client(port, 10, 4096);
    ASSERT_TRUE(client.send(c.first));
    ASSERT_TRUE(wait_for([&] { return server.open_connections() == 1; }, milliseconds(5000)));
    const bool released = wait_for(
        [&] {
          if (!c.each.empty()) client.send(c.each);
          return server.open_connections() == 0;
        },
        milliseconds(5000));
    EXPECT_TRUE(released);
  }
}

TEST_F(HostileClients, StopIsPromptWhateverClientsDo) {
  write_large_file();
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  Connections idle = connect_many(port, 8);
  Connections slow = connect_many(port, 8);
  Connection reader(port, 10, 4096);  // asks for a large file and reads none of it
  ASSERT_TRUE(reader.send(testing::get_head(port, "/large.bin")));
  Connection sender(port);  // sends a body the server never wants
  ASSERT_TRUE(sender.send("GET /index.html HTTP/1.1\r\n" + host_line(port) +
                          "Content-Length: 100000000\r\n\r\n" + std::string(1 << 20, 'b')));
  char byte;
  ASSERT_EQ(1, ::recv(reader.fd(), &byte, 1, MSG_PEEK)) << "the large answer has begun";

  Trickle trickle(slow, milliseconds(100));
  const auto start = Clock::now();
  server.stop();
  // A closed window ends the program within 2 s, whatever clients are connected.
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  EXPECT_TRUE(port_binds("127.0.0.1", port));
  EXPECT_TRUE(idle.front()->closed_by_server());
}

TEST_F(HostileClients, OversizedRequestsAreRefusedWithoutReadingTheRest) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  const std::string host = host_line(port);
  std::string hundred_headers, many_headers;
  for (int i = 0; i < 99; ++i) hundred_headers += "X-" + std::to_string(i) + ": v\r\n";
  for (int i = 0; i < 2000; ++i) many_headers += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* name;
    std::string head;  // sent whole; a body it announces is never sent
    int status;
    bool ends;  // the server closes the connection after answering
  };
  const Case cases[] = {
      {"POST announcing 400 MB",
       "POST /x HTTP/1.1\r\n" + host + "Content-Length: 400000000\r\n\r\n", 405, true},
      {"POST asking leave to send 400 MB",
       "POST /x HTTP/1.1\r\n" + host + "Content-Length: 400000000\r\nExpect: 100-continue\r\n\r\n",
       405, true},
      {"PUT", "PUT /index.html HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\n", 405, true},
      {"DELETE", "DELETE /index.html HTTP/1.1\r\n" + host + "\r\n", 405, false},
      {"OPTIONS", "OPTIONS * HTTP/1.1\r\n" + host + "\r\n", 405, false},
      {"GET announcing a chunked body",
       "GET /index.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 400, true},
      {"a hundred headers, Host included",
       "GET /index.html HTTP/1.1\r\n" + host + hundred_headers + "\r\n", 200, false},
      {"two thousand headers", "GET /index.html HTTP/1.1\r\n" + host + many_headers + "\r\n", 400,
       true},
      {"a 20 kB header",
       "GET /index.html HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'h') + "\r\n\r\n",
       400, true},
      {"a 10 kB path", "GET /" + std::string(10000, 'p') + " HTTP/1.1\r\n" + host + "\r\n", 414,
       true},
      {"a 1 MB path", "GET /" + std::string(1 << 20, 'p') + " HTTP/1.1\r\n" + host + "\r\n", 414,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(port);
    client.send(c.head);
    const Answer answer = client.receive_answer();
    EXPECT_EQ(c.status, answer.status);
    if (c.status == 405) {
      EXPECT_EQ("GET, HEAD", answer.header("Allow"));
    }
    EXPECT_EQ("no-store", answer.header("Cache-Control"));
    if (c.ends) {
      // What the client sends next is not taken for another request.
      EXPECT_TRUE(wait_for([&] { return client.closed_by_server(); }, milliseconds(5000)));
    } else {
      client.send(testing::get_head(port, "/index.html"));
      EXPECT_EQ(200, client.receive_answer().status) << "the connection serves on";
    }
  }
}

TEST_F(HostileClients, AmbiguousFramingIsRefusedAndWhatFollowsIsNeverServed) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  const std::string host = host_line(port);
  // Sent where a body would be: served, it would be a second answer.
  const std::string smuggled = "GET /app.mjs HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  const std::string length = std::to_string(smuggled.size());
  struct Case {
    const char* name;
    std::string head;  // the smuggled request follows it
    int status;
  };
  const Case cases[] = {
      {"two lengths, the first zero", "Content-Length: 0\r\nContent-Length: " + length + "\r\n",
       400},
      {"two lengths, the second zero", "Content-Length: " + length + "\r\nContent-Length: 0\r\n",
       400},
      {"a length with a sign", "Content-Length: +" + length + "\r\n", 400},
      {"a length with a unit", "Content-Length: " + length + "b\r\n", 400},
      {"a list of lengths", "Content-Length: " + length + ", " + length + "\r\n", 400},
      {"an empty length", "Content-Length: \r\n", 400},
      {"a length on a GET", "Content-Length: " + length + "\r\n", 400},
      {"chunked", "Transfer-Encoding: chunked\r\n", 400},
      {"chunked, space before the colon", "Transfer-Encoding : chunked\r\n", 400},
      {"chunked, in other letter case", "transfer-encoding: Chunked\r\n", 400},
      {"space before the colon", "Content-Length : " + length + "\r\n", 400},
      {"a folded length", "X-A: a\r\n Content-Length: " + length + "\r\n", 400},
      {"a folded line after a tab", "X-A: a\r\n\tmore\r\n", 400},
      {"a line without a colon", "X-A a\r\n", 400},
      {"a length ended by a bare LF", "Content-Length: " + length + "\n", 400},
      {"a bare CR in a value", "X-A: a\rContent-Length: " + length + "\r\n", 400},
      {"a length of zero, twice", "Content-Length: 0\r\nContent-Length: 0\r\n", 200},
      {"headers that only look alike", "X-Transfer-Encoding: chunked\r\nContent-Lengths: 9\r\n",
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(port);
    client.send("GET /index.html HTTP/1.1\r\n" + host + c.head + "\r\n" + smuggled);
    const std::string raw = client.receive_all();
    EXPECT_EQ(c.status, testing::parse_answer(raw).status);
    EXPECT_EQ("no-store", testing::parse_answer(raw).header("Cache-Control"));
    const bool refused = c.status == 400;
    // A refused head ends the connection, and the rest is dropped; a sound
    // one is answered, and so is the request after it.
    EXPECT_EQ(refused ? std::string::npos : raw.find("HTTP/1.1 200", 1), raw.find("HTTP/1.1 ", 1));
    EXPECT_EQ(refused, raw.find("export {};") == std::string::npos);
    if (refused) {
      EXPECT_TRUE(client.closed_by_server());
    }
  }
}

TEST_F(HostileClients, EndlessInputIsCutShortAndTakesNoMemory) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  struct Case {
    const char* name;
    std::string head;
    std::string more;  // sent again and again, up to 256 MB
    int status;
  };
  const Case cases[] = {
      {"header lines", "GET /index.html HTTP/1.1\r\n" + host_line(port),
       "X-Filler: " + std::string(1000, 'f') + "\r\n", 400},
      {"a body", "POST /x HTTP/1.1\r\n" + host_line(port) + "Content-Length: 400000000\r\n\r\n",
       std::string(64 << 10, 'b'), 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long resident_before = testing::resident_kb();
    Connection client(port);
    std::atomic<size_t> sent{0};
    std::thread writer([&] {
      if (!client.send(c.head)) return;
      while (sent < (256u << 20) && client.send(c.more)) sent += c.more.size();
    });
    const Answer answer = client.receive_answer();
    writer.join();
    EXPECT_EQ(c.status, answer.status);
    EXPECT_LT(sent.load(), 256u << 20) << "the server went on reading";
    EXPECT_TRUE(client.closed_by_server());
    EXPECT_LT(testing::resident_kb() - resident_before, 32 * 1024) << "kB more resident";
  }
}

TEST_F(HostileClients, SeveralRangesGetTheWholeFileOnce) {
  testing::write_text(ui_ / "data.txt", std::string(1000, 'd'));
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const int port = server.port();
  std::string ranges = "Range: bytes=0-0";
  for (int i = 1; i < 997; ++i) ranges += "," + std::to_string(i) + "-" + std::to_string(i);
  const Answer many =
      testing::exchange_raw(port, testing::get_head(port, "/data.txt", ranges + "\r\n"));
  EXPECT_EQ(200, many.status);
  EXPECT_EQ(1000u, many.body.size());
  EXPECT_EQ("", many.header("Content-Range"));

  const Answer one =
      testing::exchange_raw(port, testing::get_head(port, "/data.txt", "Range: bytes=10-14\r\n"));
  EXPECT_EQ(206, one.status);
  EXPECT_EQ("ddddd", one.body);
  EXPECT_EQ("bytes 10-14/1000", one.header("Content-Range"));
}

TEST_F(HostileClients, OnlyRequestsNamingThisServerAreAnswered) {
  LocalUiServer server(ui_, "127.0.0.1", free_port());
  server.start();
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string host_headers;
    int status;
  };
  const Case cases[] = {
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LocalHost:" + port + "\r\n", 200},
      {"Host: rebound.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1.rebound.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1\r\n", 421},
      {"Host: localhost\r\n", 421},
      {"Host: 127.0.0.1:" + std::to_string(server.port() + 1) + "\r\n", 421},
      {"Host: [::1]:" + port + "\r\n", 421},
      {"", 421},
      {"Host: 127.0.0.1:" + port + "\r\nHost: rebound.example:" + port + "\r\n", 421},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_headers);
    const Answer answer =
        testing::exchange_raw(server.port(), "GET /index.html HTTP/1.1\r\n" + c.host_headers +
                                                 "Connection: close\r\n\r\n");
    EXPECT_EQ(c.status, answer.status);
    if (c.status != 200) {
      EXPECT_EQ(std::string::npos, answer.body.find("page"));
    }
  }
}

TEST_F(HostileClients, AFullServerDropsTheLongestWaitingConnectionOrTheNewOne) {
  ConnectionLimits limits;
  limits.max_connections = 8;
  // Only the limit on their count ends connections here, however long a
  // busy machine takes over the checks (the deadlines have a test above).
  limits.idle_timeout = std::chrono::minutes(10);
  limits.request_deadline = std::chrono::minutes(10);
  limits.slow_head_time = std::chrono::minutes(10);
  LocalUiServer server(ui_, "127.0.0.1", free_port(), limits);
  server.start();
  const int port = server.port();
  ASSERT_TRUE(wait_for([&] { return server.open_connections() == 0; }, milliseconds(5000)));
  {
    // Full of connections between requests: the one that has waited
    // longest makes way for a new one.
    Connections idle;
    for (int i = 0; i < 8; ++i) {
      idle.push_back(std::make_unique<Connection>(port));
      ASSERT_TRUE(
          wait_for([&] { return server.open_connections() == idle.size(); }, milliseconds(5000)));
    }
    Connection newcomer(port);
    newcomer.send(testing::get_head(port, "/index.html"));
    EXPECT_EQ(200, newcomer.receive_answer().status);
    EXPECT_TRUE(wait_for([&] { return idle.front()->closed_by_server(); }, milliseconds(5000)));
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_FALSE(idle[i]->closed_by_server()) << i;
  }
  ASSERT_TRUE(wait_for([&] { return server.open_connections() == 0; }, milliseconds(5000)));

  // Full of connections in the middle of their requests, none of them slow
  // yet: new ones are closed at once, and the server holds no more descriptors than its limit.
  // The new ones come at once, so on a busy machine they may be accepted
  // before the threads of the first have read a byte: a request sent is
  // what makes a connection busy.
  const size_t before = testing::open_descriptors();
  Connections busy = connect_many(port, 8);
  for (auto& connection : busy) connection->send("GET /index.html HTTP/1.1\r\n");
  ASSERT_TRUE(wait_for([&] { return server.open_connections() == 8; }, milliseconds(5000)));
  Connections extra = connect_many(port, 40);
  for (size_t i = 0; i < extra.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(wait_for([&] { return extra[i]->closed_by_server(); }, milliseconds(5000)));
  }
  EXPECT_EQ(8u, server.open_connections());
  // The clients' descriptors, and the server's for the busy connections only.
  EXPECT_EQ(before + busy.size() + extra.size() + 8, testing::open_descriptors());
  for (const auto& connection : busy) EXPECT_FALSE(connection->closed_by_server());

  busy.pop_back();
  EXPECT_TRUE(
      wait_for([&] { return testing::get(port, "/index.html").status == 200; }, milliseconds(5000)))
      << "a freed place serves the next client";
}

TEST_F(HostileClients, AFullServerDropsTheSlowestHeadForANewRequest) {
  ConnectionLimits limits;
  limits.max_connections = 8;
  // Every head still arriving counts as slow at once: which connection
  // makes way depends on no clock. The deadlines stay out of the way.
  limits.slow_head_time = milliseconds(0);
  limits.idle_timeout = std::chrono::minutes(10);
  limits.request_deadline = std::chrono::minutes(10);
  LocalUiServer server(ui_, "127.0.0.1", free_port(), limits);
  server.start();
  const int port = server.port();
  ASSERT_TRUE(wait_for([&] { return server.open_connections() == 0; }, milliseconds(5000)));
  // One after another, so that the first has been sending its head longest.
  Connections slow;
  auto add_slow = [&](size_t reading_heads) {
    slow.push_back(std::make_unique<Connection>(port));
    slow.back()->send("GET /index.html HTTP/1.1\r\nX-Slow: ");
    return wait_for([&] { return server.connections_reading_heads() == reading_heads; },
                    milliseconds(5000));
  };
  for (size_t i = 0; i < 8; ++i) ASSERT_TRUE(add_slow(i + 1));
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Connection newcomer(port);
    newcomer.send(testing::get_head(port, "/index.html"));
    EXPECT_EQ(200, newcomer.receive_answer().status);
    EXPECT_TRUE(wait_for([&] { return slow[i]->closed_by_server(); }, milliseconds(5000)));
    for (size_t j = i + 1; j < slow.size(); ++j) EXPECT_FALSE(slow[j]->closed_by_server()) << j;
    // The newcomer's place goes to one more slow client, the newest.
    ASSERT_TRUE(wait_for([&] { return server.open_connections() < 8; }, milliseconds(5000)));
    ASSERT_TRUE(add_slow(8));
  }
}

}  // namespace
}  // namespace tickwell
