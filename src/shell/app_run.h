// The application run: server, service, main window, host loop, then stop.
#pragma once

#include <filesystem>
#include <optional>

#include "storage/platform.h"

namespace tickwell {

class WebViewHost;

// Runs Tickwell until the main window closes and returns 0. Failures are
// thrown to the entry point, which shows the start-up failure message.
int run_application(const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist);

// The same run on `host` under `platform`'s rules (the window icon's
// shown-event hook is Windows only); run_application uses the native host
// and platform. Also throws what `host` throws; the server is stopped first
// when the host loop fails.
int run_application(WebViewHost& host, Platform platform,
                    const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist);

}  // namespace tickwell
