// Switches that WebKit reads only from the environment, and the rule that
// decides which of them the program sets before the engine starts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

struct EnvironmentSetting {
  std::string name;
  std::string value;
};

// A render device path that can never exist (nothing lives under /dev/null).
inline constexpr char NO_RENDER_DEVICE[] = "/dev/null/no-render-device";

// The variables to set before any WebKit call, in order; `lookup` reads the
// current environment (nullopt: not set). A variable the user set is never in
// the list, and the render device is named only while the DMA-BUF renderer is
// off, so a user who turns that renderer back on gets WebKit's own device.
std::vector<EnvironmentSetting> web_engine_switches(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup);

}  // namespace tickwell
