// The user script that gives the page its window.tickwell object (bridge.js).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

// The script's source text with `key` in it, whose window.tickwell has one
// method for each of `operations` (names of lower-case letters, digits and
// `_`; others are left out); a method posts {op, args, key} to the message
// handler BRIDGE_HANDLER_NAME and expects the result's JSON text back, or for
// a large result the address below.
std::string bridge_script(std::string_view key, const std::vector<std::string>& operations);
// A fresh key for one window's bridge: 32 random hexadecimal digits.
std::string new_bridge_key();

inline constexpr const char* BRIDGE_HANDLER_NAME = "tickwell";

// An answer this large or larger is not handed over through the bridge: the
// window's engine turns its text into a script string and copies it from
// process to process on the window's own thread, about 1.5 s for 14 MB on a
// loaded machine. The answer sent in its place is ANSWER_ADDRESS_MARK (which
// no JSON text begins with) and the path, on the page's own server, of the
// answer's JSON text, which the script fetches once and parses as if it had
// come through the bridge.
inline constexpr std::size_t ANSWER_BY_ADDRESS_FROM = 128 * 1024;
inline constexpr char ANSWER_ADDRESS_MARK = '@';

}  // namespace tickwell
