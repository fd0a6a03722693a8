// Each switch was measured with bench/startup (1k-task checklist, Xvfb).
#include "host/web_engine_switches.h"

namespace tickwell {

namespace {

// WebKit treats the DMA-BUF renderer as off when the variable is set to
// anything but "0".
bool dmabuf_renderer_off(const std::optional<std::string>& value) {
  return value.has_value() && *value != "0";
}

}  // namespace

std::vector<EnvironmentSetting> web_engine_switches(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup) {
  std::vector<EnvironmentSetting> settings;
  auto set_default = [&](const char* name, const char* value) {
    std::optional<std::string> current = lookup(name);
    if (current.has_value()) return current;
    settings.push_back({name, value});
    return std::optional<std::string>(value);
  };

  // The page's scripts run without the JIT compilers: less memory, ready as
  // soon, and a key press does too little work for the JIT to matter. Measured
  // with bench/typing on 10k and 100k tasks (bench/figures.md): the JIT takes
  // 12-18 MB more at 10k and 15-35 MB more at 100k, and saves about 0.3 s of
  // the page's work in opening 100k tasks; the figures of typing and of edits
  // stayed within the machine's noise. The web process reads JSC_* variables
  // when it starts (jsc_options_set_boolean() would reach only this process).
  set_default("JSC_useJIT", "0");

  // The page is drawn in software (the hardware acceleration policy is
  // NEVER); without this the program still sets a DMA-BUF renderer up:
  // about 5 MB, and the page is ready later.
  std::optional<std::string> dmabuf_off = set_default("WEBKIT_DISABLE_DMABUF_RENDERER", "1");

  // With the DMA-BUF renderer off the page process opens no render device,
  // yet WebKit loads the whole graphics driver into this program to ask it
  // which device the page process should use: 17-24 MB and 30-40 ms at
  // start. Naming a device up front skips the question; naming none keeps
  // the page process off every GPU device, as a page drawn in software needs.
  if (dmabuf_renderer_off(dmabuf_off))
    set_default("WEBKIT_WEB_RENDER_DEVICE_FILE", NO_RENDER_DEVICE);
  return settings;
}

}  // namespace tickwell
