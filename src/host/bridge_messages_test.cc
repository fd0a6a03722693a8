/*
 * Runs the bridge's message check and the notice check over tables of cases, with one fixed page
 * address and key standing for the window. Each message case names the refusal it expects, or
 * nullptr when the call must come through with its operation and arguments unchanged. The refusal
 * texts are compared whole, so rewording one in the checks means changing it here too.
 */
#include "host/bridge_messages.h"

#include <gtest/gtest.h>

namespace tickwell {
namespace {

constexpr char PAGE[] = "http://127.0.0.1:38421/index.html";
constexpr char KEY[] = "k3y";

TEST(CheckBridgeMessage, LetsOnlyThePagesOwnBridgeCall) {
  const BridgeMessage good{KEY, "load_state", "[]"};
  struct Case {
    const char* name;
    BridgeMessage message;
    std::optional<std::string_view> sender;
    const char* refusal;  // nullptr: the call goes through
  };
  // Apart from "not an object", each refused case breaks one condition and meets the others, so
  // its text shows which check caught it. An empty message lacks all three properties and is
  // stopped by the key check, which comes before the shape check. The first case shows that path
  // and fragment play no part in the origin.
  const Case cases[] = {
      {"the page's bridge", good, "http://127.0.0.1:38421/other#x", nullptr},
      {"empty arguments are text too", {KEY, "load_state", ""}, PAGE, nullptr},
      {"no sender", good, std::nullopt, "this page may not call Tickwell"},
      {"another port", good, "http://127.0.0.1:38422/", "this page may not call Tickwell"},
      {"another scheme", good, "https://127.0.0.1:38421/", "this page may not call Tickwell"},
      {"about:blank", good, "about:blank", "this page may not call Tickwell"},
      {"a frame without the key",
       {std::nullopt, "load_state", "[]"},
       PAGE,
       "only the page's own bridge may call Tickwell"},
      {"a wrong key",
       {"other", "load_state", "[]"},
       PAGE,
       "only the page's own bridge may call Tickwell"},
      {"an empty key",
       {"", "load_state", "[]"},
       PAGE,
       "only the page's own bridge may call Tickwell"},
      {"not an object", {}, PAGE, "only the page's own bridge may call Tickwell"},
      {"no operation",
       {KEY, std::nullopt, "[]"},
       PAGE,
       "malformed call: expected {op, args} with the arguments as JSON text"},
      {"arguments not as text",
       {KEY, "load_state", std::nullopt},
       PAGE,
       "malformed call: expected {op, args} with the arguments as JSON text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_bridge_message(c.message, c.sender, PAGE, KEY);
    if (c.refusal == nullptr) {
      // ASSERT rather than EXPECT: it leaves the test here, where std::get on the other
      // alternative would throw.
      ASSERT_TRUE(std::holds_alternative<BridgeCall>(checked));
      EXPECT_EQ(*c.message.op, std::get<BridgeCall>(checked).operation);
      EXPECT_EQ(*c.message.args, std::get<BridgeCall>(checked).arguments);
    } else {
      ASSERT_TRUE(std::holds_alternative<BridgeRefusal>(checked));
      EXPECT_EQ(c.refusal, std::get<BridgeRefusal>(checked).message);
    }
  }
}

TEST(NoticeMayReach, OnlyThePagesOrigin) {
  struct Case {
    std::optional<std::string_view> shown;
    bool want;
  };
  // Another path on the same host and port is still the page's origin; a different port is not,
  // nor is having nothing shown.
  const Case cases[] = {
      {PAGE, true},           {"http://127.0.0.1:38421/", true},
      {std::nullopt, false},  {"http://127.0.0.1:9/", false},
      {"about:blank", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown.value_or("(nothing)")));
    EXPECT_EQ(c.want, notice_may_reach(c.shown, PAGE));
  }
}

}  // namespace
}  // namespace tickwell
