// The user script that gives the page its window.tickwell object (bridge.js).
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

// The script's source text with `key` in it; it posts {op, args, key} to the
// message handler BRIDGE_HANDLER_NAME and expects the result's JSON text back.
std::string bridge_script(std::string_view key);
// A fresh key for one window's bridge: 32 random hexadecimal digits.
std::string new_bridge_key();

inline constexpr const char* BRIDGE_HANDLER_NAME = "tickwell";

}  // namespace tickwell
