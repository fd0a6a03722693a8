// The serving loop's start, failure and shut-down, on real loopback sockets.
#include "server/bounded_http_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "server/port_probe.h"

namespace tickwell {
namespace {

// A server whose listening socket stops listening before its loop runs, so
// that the loop's first accept fails.
class BrokenListener : public BoundedHttpServer {
 public:
  void stop_listening() { ::shutdown(svr_sock_, SHUT_RDWR); }
};

TEST(BoundedHttpServer, LoopThatCannotAcceptIsReportedAsNotServing) {
  BrokenListener server;
  const int port = system_assigned_port("127.0.0.1");
  ASSERT_TRUE(server.listen_on("127.0.0.1", port));
  server.stop_listening();
  bool served = true;
  std::thread loop([&] { served = server.serve(); });
  EXPECT_FALSE(server.wait_until_serving());
  loop.join();  // the loop ends by itself
  EXPECT_FALSE(served) << "the loop reports its failure";
  server.shut_down();
  EXPECT_TRUE(port_binds("127.0.0.1", port));
}

TEST(BoundedHttpServer, ServesUntilShutDownAndReleasesThePort) {
  const int port = system_assigned_port("127.0.0.1");
  {
    BoundedHttpServer never_served;
    ASSERT_TRUE(never_served.listen_on("127.0.0.1", port));
    EXPECT_FALSE(port_binds("127.0.0.1", port));
    never_served.shut_down();
    EXPECT_TRUE(port_binds("127.0.0.1", port)) << "a loop that never ran leaves no socket open";
  }
  BoundedHttpServer server;
  ASSERT_TRUE(server.listen_on("127.0.0.1", port));
  bool served = false;
  std::thread loop([&] { served = server.serve(); });
  EXPECT_TRUE(server.wait_until_serving());
  EXPECT_TRUE(port_accepts("127.0.0.1", port));
  server.shut_down();
  loop.join();
  EXPECT_TRUE(served);
  EXPECT_EQ(0u, server.open_connections());
  EXPECT_FALSE(port_accepts("127.0.0.1", port));
  server.shut_down();  // the second time: nothing to do
}

}  // namespace
}  // namespace tickwell
