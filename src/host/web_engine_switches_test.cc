#include "host/web_engine_switches.h"

#include <gtest/gtest.h>

#include <map>

namespace tickwell {
namespace {

std::string describe(const std::vector<EnvironmentSetting>& settings) {
  std::string text;
  for (const EnvironmentSetting& s : settings) text += s.name + "=" + s.value + " ";
  return text;
}

TEST(WebEngineSwitches, UserValuesWinAndTheDeviceFollowsTheRenderer) {
  const std::string no_device = std::string("WEBKIT_WEB_RENDER_DEVICE_FILE=") + NO_RENDER_DEVICE + " ";
  struct Case {
    const char* what;
    std::map<std::string, std::string, std::less<>> environment;
    std::string want;
  };
  const Case cases[] = {
      {"nothing set", {}, "JSC_useJIT=0 WEBKIT_DISABLE_DMABUF_RENDERER=1 " + no_device},
      {"user's JIT choice kept", {{"JSC_useJIT", "1"}},
       "WEBKIT_DISABLE_DMABUF_RENDERER=1 " + no_device},
      {"renderer turned back on: WebKit picks the device", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       "JSC_useJIT=0 "},
      {"renderer off by the user", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "yes"}},
       "JSC_useJIT=0 " + no_device},
      {"user's device kept", {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       "JSC_useJIT=0 WEBKIT_DISABLE_DMABUF_RENDERER=1 "},
      {"all set by the user",
       {{"JSC_useJIT", "0"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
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

}  // namespace
}  // namespace tickwell
