/*
 * Tests the choice of engine switches in two ways. The first test feeds web_engine_switches a map
 * in place of the environment and compares the resulting list as one string. The second makes the
 * real host in child processes and reads the variables it leaves behind, because the outcome
 * depends on the process's own environment and threads.
 */
#include "host/web_engine_switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>

#include "host/web_view_host.h"

namespace tickwell {
namespace {

// Keeps the list's order and ends each entry with a space, so the expected strings need that
// trailing space too.
std::string describe(const std::vector<EnvironmentSetting>& settings) {
  std::string text;
  for (const EnvironmentSetting& s : settings) text += s.name + "=" + s.value + " ";
  return text;
}

TEST(WebEngineSwitches, UserValuesWinAndTheDeviceFollowsTheRenderer) {
  const std::string no_device =
      std::string("WEBKIT_WEB_RENDER_DEVICE_FILE=") + NO_RENDER_DEVICE + " ";
  struct Case {
    const char* what;
    // The transparent std::less<> lets find() take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> environment;
    std::string want;
  };
  // Only "0" turns the renderer on, so "yes" counts as off and the device is still named; with "0"
  // neither the renderer variable nor the device is added.
  const Case cases[] = {
      {"nothing set", {}, "JSC_useJIT=0 WEBKIT_DISABLE_DMABUF_RENDERER=1 " + no_device},
      {"user's JIT choice kept",
       {{"JSC_useJIT", "1"}},
       "WEBKIT_DISABLE_DMABUF_RENDERER=1 " + no_device},
      {"renderer turned back on: WebKit picks the device",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       "JSC_useJIT=0 "},
      {"renderer off by the user",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "yes"}},
       "JSC_useJIT=0 " + no_device},
      {"user's device kept",
       {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       "JSC_useJIT=0 WEBKIT_DISABLE_DMABUF_RENDERER=1 "},
      {"all set by the user",
       {{"JSC_useJIT", "0"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(c.want, describe(web_engine_switches(lookup)));
  }
}

// An inherited value would count as the user's choice; with all three set, the host would have
// nothing to set and would not refuse.
void clear_switches() {
  for (const char* name :
       {"JSC_useJIT", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"}) {
    ::unsetenv(name);
  }
}

// setenv races with any thread reading the environment: the host sets its
// switches only before the program has started a thread, and refuses after.
// Each case runs in a fresh process ("threadsafe" death tests run the test
// program again), so that the threads there at its start are known.
TEST(WebViewHost, SetsTheSwitchesOnlyBeforeTheProgramStartsAThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        clear_switches();
        make_web_view_host();
        const char* jit = std::getenv("JSC_useJIT");
        std::_Exit(jit != nullptr && std::string(jit) == "0" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The other thread blocks on the future so that it is still alive when the host counts threads;
  // it must be released before the join. Status 1 means that the host did not throw.
  EXPECT_EXIT(
      {
        clear_switches();
        std::promise<void> release;
        std::thread other([waiting = release.get_future()] { waiting.wait(); });
        int status = 1;
        try {
          make_web_view_host();
        } catch (const std::logic_error&) {
          // 2 marks a refusal that came too late, after JSC_useJIT had already been set.
          status = std::getenv("JSC_useJIT") == nullptr ? 0 : 2;
        }
        release.set_value();
        other.join();
        std::_Exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tickwell
