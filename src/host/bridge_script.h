// The user script that gives the page its window.tickwell object (bridge.js).
#pragma once

namespace tickwell {

// The script's source text; it posts {op, args} to the message handler
// BRIDGE_HANDLER_NAME and expects the result's JSON text back.
const char* bridge_script();

inline constexpr const char* BRIDGE_HANDLER_NAME = "tickwell";

}  // namespace tickwell
