// A task's text as the exports show it: its first line, and the lines after
// it, its notes.
#pragma once

#include <optional>
#include <string_view>

namespace tickwell {

struct TextLines {
  std::string_view first;                // up to the first line break
  std::optional<std::string_view> rest;  // after it; nullopt when there is none
};

// Splits at the first "\r\n", "\r" or "\n". Never fails.
TextLines split_first_line(std::string_view text);

}  // namespace tickwell
