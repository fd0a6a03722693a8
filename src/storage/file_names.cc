// What a file name may be on each system, and how long a path may grow.
#include "storage/file_names.h"

#include <array>
#include <limits>

namespace tickwell {

namespace {

// Judges single file names and measures the room a folder leaves, by rules that depend only on the
// path style passed in, never on the system running the code. file_name_problem combines the
// smaller checks and reports the first one that fails. Lengths are compared in bytes for posix and
// in UTF-16 units for Windows.
constexpr std::size_t MAX_NAME_LENGTH = 255;

// Leaves the bytes of multi-byte characters alone and does not depend on the locale.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

}  // namespace

bool is_forbidden_file_name_char(PathStyle style, char c) {
  if (style == PathStyle::posix) return c == '/' || c == '\0';
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      // Without the cast, a signed char such as 0xC3 would be negative and pass for a control
      // character.
      return static_cast<unsigned char>(c) < 0x20;
  }
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) add nothing: "Caf\xC3\xA9" has five bytes and counts four.
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte or a byte on its own
    if (byte >= 0xF0) ++units;           // the second unit of a surrogate pair
  }
  return units;
}

bool is_reserved_file_name(PathStyle style, std::string_view name) {
  if (style != PathStyle::windows) return false;
  // Without a full stop, find gives npos and the whole name is taken. "aux .tkwl" gives "aux ",
  // then "aux" once the spaces are cut.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> WORDS = {"CON", "PRN",    "AUX",
                                                            "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view word : WORDS) {
    if (equal_ignoring_ascii_case(base, word)) return true;
  }
  // COM and LPT with one digit, or with one of the superscripts 1, 2 and 3
  // (U+00B9, U+00B2, U+00B3), which Windows takes for those digits.
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!equal_ignoring_ascii_case(prefix, "COM") && !equal_ignoring_ascii_case(prefix, "LPT")) {
    return false;
  }
  // The whole rest must be the digit: "COM10" leaves "10" and is no device.
  const std::string_view digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string file_name_problem(PathStyle style, std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "\"" + std::string(name) + "\" names a folder";
  for (const char c : name) {
    if (!is_forbidden_file_name_char(style, c)) continue;
    // Control characters are described, not quoted, to keep them out of the message.
    if (static_cast<unsigned char>(c) < 0x20) return "the name holds a control character";
    return "the name holds \"" + std::string(1, c) + "\"";
  }
  if (style == PathStyle::posix) {
    return name.size() > MAX_NAME_LENGTH ? "the name is longer than 255 bytes" : "";
  }
  // back() needs a non-empty name, which the first check ensures.
  if (name.back() == '.' || name.back() == ' ') return "the name ends in a full stop or a space";
  if (is_reserved_file_name(style, name)) return "the name is reserved for a device";
  if (utf16_length(name) > MAX_NAME_LENGTH) return "the name is longer than 255 UTF-16 units";
  return "";
}

std::size_t file_name_room(PathStyle style, std::string_view folder) {
  if (style != PathStyle::windows) return std::numeric_limits<std::size_t>::max();
  // "C:\" is cut to "C:", so its separator is counted once: 2 + 1 taken, 256 left.
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.remove_suffix(1);
  }
  const std::size_t taken = utf16_length(folder) + 1;  // the folder and a separator
  // Compared first, because the unsigned subtraction would wrap round for a longer folder.
  return taken >= MAX_WINDOWS_PATH_UNITS ? 0 : MAX_WINDOWS_PATH_UNITS - taken;
}

}  // namespace tickwell
