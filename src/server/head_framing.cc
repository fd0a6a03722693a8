// Request head framing checks: one line at a time, no copy of the head kept.
#include "server/head_framing.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tickwell {
namespace {

bool is_token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

bool HeadFraming::take_line(std::string_view line) {
  if (sound_) sound_ = check_line(line);
  return sound_;
}

bool HeadFraming::check_line(std::string_view line) {
  // The library skips a line with a bare LF as if it were not there, and
  // takes a bare CR as part of a value: either could hide a header.
  if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n") return false;
  line.remove_suffix(2);
  if (line.find('\r') != std::string_view::npos) return false;
  if (!request_line_taken_) {
    request_line_taken_ = true;
    const std::string_view method = line.substr(0, line.find(' '));
    reads_only_ = method == "GET" || method == "HEAD";
    return true;
  }
  if (line.empty()) return true;  // the end of the head
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view name = line.substr(0, colon);
  // A leading space or tab (a folded line) and one before the colon both
  // fail here: the library would take the name with the space in it.
  if (!std::all_of(name.begin(), name.end(), is_token_char)) return false;
  if (equal_ignoring_ascii_case(name, "Transfer-Encoding")) return false;
  if (!equal_ignoring_ascii_case(name, "Content-Length")) return true;
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (value.empty() ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (has_content_length_ && value != content_length_) return false;
  has_content_length_ = true;
  content_length_ = value;
  announces_body_ = value.find_first_not_of('0') != std::string_view::npos;
  return !(announces_body_ && reads_only_);
}

}  // namespace tickwell
