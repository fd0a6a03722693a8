// What the window itself tells the user, apart from the page: the question
// before closing with changes that are not on disk, and the messages shown in
// place of a page that keeps failing or cannot be loaded. Every platform's host shows these.
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

// The question when the window closes while the latest changes could not be
// saved. "Keep open" is the default answer.
inline constexpr const char* UNSAVED_CLOSE_TITLE = "The latest changes could not be saved";
inline constexpr const char* UNSAVED_KEEP_OPEN = "Keep open";
inline constexpr const char* UNSAVED_CLOSE_ANYWAY = "Close anyway";
// The text under the question: why the save failed (`reason`, as the failure
// said it), and what each answer does.
std::string unsaved_close_detail(std::string_view reason);

// Shown in the window in place of a page whose process failed again after
// each reload: what happened, and that the checklist on disk is safe.
inline constexpr const char* PAGE_FAILED_TITLE = "The checklist page stopped working";
inline constexpr const char* PAGE_FAILED_TEXT =
    "The page failed again each time it was reloaded, so Tickwell stopped reloading it. "
    "Your checklist on disk is safe: every change saved before the failure is in its file. "
    "Close this window and start Tickwell again to go on.";

// Shown in the window in place of a page that could not be loaded from the
// program's page server, after the attempts page_load_retry.h allows.
inline constexpr const char* PAGE_LOAD_FAILED_TITLE = "Tickwell could not load its page";
inline constexpr const char* PAGE_LOAD_FAILED_TEXT =
    "The window asked Tickwell's own page server for its page several times and did not get "
    "it. Your checklists on disk are untouched. Close this window and start Tickwell again to "
    "go on.";

}  // namespace tickwell
