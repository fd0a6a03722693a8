// Splitting a task's text into its first line and its notes.
#include "exchange/task_text.h"

namespace tickwell {

TextLines split_first_line(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return {text, std::nullopt};
  std::size_t rest = end + 1;
  if (text[end] == '\r' && rest < text.size() && text[rest] == '\n') ++rest;
  return {text.substr(0, end), text.substr(rest)};
}

}  // namespace tickwell
