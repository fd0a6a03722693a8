// The application run: server, service, main window, host loop, then stop.
#pragma once

#include <filesystem>
#include <optional>

#include "storage/platform.h"

namespace tickwell {

class WebViewHost;

// Runs Tickwell on `host` until the main window closes and returns 0, under
// `platform`'s rules (the window icon's shown-event hook is Windows only).
// Failures are thrown to the entry point, which shows the start-up failure
// message; the server is stopped first when the host loop fails. The host is
// made by the caller: main makes it before anything starts a thread (see
// make_web_view_host).
int run_application(WebViewHost& host, Platform platform,
                    const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist);

}  // namespace tickwell
