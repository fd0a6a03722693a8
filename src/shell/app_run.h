// The application run: server, service, main window, host loop, then stop.
#pragma once

#include <filesystem>
#include <optional>

namespace tickwell {

// Runs Tickwell until the main window closes and returns 0. Failures are
// thrown to the entry point, which shows the start-up failure message.
int run_application(const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist);

}  // namespace tickwell
