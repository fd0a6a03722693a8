// Path text rules for both path styles, and the portable native helpers built
// on them.
#include "storage/paths.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace tickwell {

namespace {

// Handles path texts by the rules of a given style, so Windows paths can be worked on under any
// system. split_path takes a text apart and join_parts puts it together again; normalizing, names
// and parents all rest on this pair and never touch the disk. The functions on fs::path further
// down convert through path_text and path_from_text, and those that ask the system about a path
// first check it for a NUL character. A backslash separates components only in the Windows style;
// in the posix style it is part of a name.
bool is_separator(PathStyle style, char c) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

char separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A path text taken apart: the anchor (drive and root, or the leading pair of
// a network path) and the components that follow it, "." and empty ones gone.
struct SplitPath {
  std::string anchor;
  // Views into the text given to split_path, which must outlive this struct. The anchor is a copy
  // because its separators are rewritten in the style's own form.
  std::vector<std::string_view> parts;
};

SplitPath split_path(PathStyle style, std::string_view text) {
  SplitPath out;
  std::size_t i = 0;
  if (style == PathStyle::windows) {
    if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
      out.anchor.assign(text.substr(0, 2));
      i = 2;
    }
  }
  // Three or more leading separators count as one, so ///a becomes /a. After a drive even two do,
  // and C:\\x becomes C:\x.
  std::size_t leading = 0;
  while (i + leading < text.size() && is_separator(style, text[i + leading])) ++leading;
  if (leading > 0) {
    // Exactly two leading separators start a network path (or, in the posix
    // style, an implementation-defined root); both are kept, as Python does.
    const bool pair = leading == 2 && out.anchor.empty();
    out.anchor.append(pair ? 2 : 1, separator(style));
    i += leading;
  }
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !is_separator(style, text[end])) ++end;
    std::string_view part = text.substr(i, end - i);
    // Only "." and empty parts are dropped. A ".." stays, because removing it together with the
    // name before it could lead elsewhere when that name is a link.
    if (!part.empty() && part != ".") out.parts.push_back(part);
    i = end + 1;
  }
  return out;
}

// Joins the first count parts, so a parent is made by leaving out the last one. No separator goes
// after the anchor: a root already ends in one, and adding it to a bare drive would turn C:x into
// the different path C:\x.
std::string join_parts(PathStyle style, const std::string& anchor,
                       const std::vector<std::string_view>& parts, std::size_t count) {
  std::string out = anchor;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) out.push_back(separator(style));
    out.append(parts[k]);
  }
  return out;
}

// Full Unicode lower case (as Python's str.lower), used for Windows' letter
// case rules; a text that is not valid UTF-8 is lowered in its ASCII letters only.
std::string lower_text(std::string_view text) {
  std::string ascii(text);
  for (char& c : ascii) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  bool plain = true;
  for (char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
  // A text of ASCII letters only is finished here, without any conversion.
  if (plain) return ascii;

  UErrorCode status = U_ZERO_ERROR;
  int32_t wide_len = 0;
  // This first call has no buffer and only measures, so the overflow status is the expected
  // outcome; any other failure means the text is not valid UTF-8.
  u_strFromUTF8(nullptr, 0, &wide_len, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return ascii;
  std::u16string wide(static_cast<std::size_t>(wide_len), u'\0');
  // ICU functions return at once when handed a failure status, so it is cleared before each call.
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), wide_len, nullptr, text.data(), static_cast<int32_t>(text.size()),
                &status);
  if (U_FAILURE(status)) return ascii;
  // Lower case can be longer than the original: the single unit U+0130 becomes two, an i and a
  // combining dot.
  std::u16string lowered(wide.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  const int32_t lowered_len = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()),
                                           wide.data(), wide_len, "", &status);
  if (U_FAILURE(status)) return ascii;
  // One UTF-16 unit takes at most three bytes in UTF-8, so this buffer holds any result.
  std::string out(static_cast<std::size_t>(lowered_len) * 3 + 1, '\0');
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, lowered.data(), lowered_len,
              &status);
  if (U_FAILURE(status)) return ascii;
  out.resize(static_cast<std::size_t>(out_len));
  return out;
}

}  // namespace

// For example a//b/./ becomes a/b, and in the Windows style D:/src/ becomes D:\src. A text with
// nothing left becomes "." and so is never empty.
std::string normalize_path_text(PathStyle style, std::string_view text) {
  const SplitPath split = split_path(style, text);
  std::string out = join_parts(style, split.anchor, split.parts, split.parts.size());
  return out.empty() ? std::string(".") : out;
}

// Compares texts only: links are not followed, and a relative path never equals its absolute form.
// Letter case is ignored in the Windows style alone.
bool paths_equal(PathStyle style, std::string_view a, std::string_view b) {
  const std::string na = normalize_path_text(style, a);
  const std::string nb = normalize_path_text(style, b);
  if (style == PathStyle::posix) return na == nb;
  return na == nb || lower_text(na) == lower_text(nb);
}

std::string file_name_text(PathStyle style, std::string_view path) {
  const SplitPath split = split_path(style, path);
  return split.parts.empty() ? std::string() : std::string(split.parts.back());
}

// A root is its own parent, and a single relative name such as a has the empty text as parent, not
// ".".
std::string parent_path_text(PathStyle style, std::string_view path) {
  const SplitPath split = split_path(style, path);
  if (split.parts.empty()) return split.anchor;
  return join_parts(style, split.anchor, split.parts, split.parts.size() - 1);
}

std::string path_stem(PathStyle style, std::string_view path) {
  std::string name = file_name_text(style, path);
  const std::size_t dot = name.rfind('.');
  // A dot at the start or end of the name begins no extension: a.b.tkwl gives a.b, while .tkwl and
  // name. stay whole.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return name;
  name.resize(dot);
  return name;
}

// Notes.TKWL is a checklist on Windows only; elsewhere the ending must match exactly.
bool is_checklist_file_name(Platform platform, std::string_view name) {
  const std::string_view ext = ".tkwl";
  if (platform != Platform::windows) return name.ends_with(ext);
  return lower_text(name).ends_with(ext);
}

std::string_view line_ending(Platform platform) {
  return platform == Platform::windows ? "\r\n" : "\n";
}

std::optional<std::string> expand_home_text(PathStyle style, std::string_view text,
                                            const HomeLookup& lookup) {
  // Only a tilde at the very start is expanded. The name up to the next separator is the user, so
  // ~/x asks for the current user and ~bob/x for bob.
  if (text.empty() || text[0] != '~') return std::string(text);
  std::size_t end = 1;
  while (end < text.size() && !is_separator(style, text[end])) ++end;
  const std::string_view user = text.substr(1, end - 1);
  std::optional<std::string> home =
      user.empty() ? (lookup.current_home ? lookup.current_home() : std::nullopt)
                   : (lookup.user_home ? lookup.user_home(user) : std::nullopt);
  if (!home || home->empty()) return std::nullopt;
  // A home folder given with a trailing separator would double it.
  std::string base = *home;
  while (base.size() > 1 && is_separator(style, base.back())) base.pop_back();
  const std::string_view rest = text.substr(end);
  // With / as the home folder, ~/x must give /x; joining the two would give //x, whose double
  // separator has a meaning of its own.
  if (base.size() == 1 && is_separator(style, base[0]) && !rest.empty()) return std::string(rest);
  return base + std::string(rest);
}

// The text is UTF-8 on every system, whereas string() would use the narrow encoding of the system
// on Windows.
std::string path_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path path_from_text(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path home_dir() {
  std::optional<std::string> home =
      native_home_lookup().current_home ? native_home_lookup().current_home() : std::nullopt;
  if (!home || home->empty()) {
    throw std::runtime_error("cannot find the home folder of the current user");
  }
  return path_from_text(*home);
}

fs::path expand_home(std::string_view text) {
  const PathStyle style = native_path_style();
  const std::string normal = normalize_path_text(style, text);
  std::optional<std::string> expanded = expand_home_text(style, normal, native_home_lookup());
  if (!expanded) {
    throw std::runtime_error("cannot expand " + std::string(text) +
                             ": no home folder found for it");
  }
  return path_from_text(normalize_path_text(style, *expanded));
}

// System calls read a path up to its first NUL, so such a path would silently stand for a shorter
// one.
bool holds_nul(const fs::path& path) noexcept {
  return path.native().find(fs::path::value_type{}) != fs::path::string_type::npos;
}

void refuse_nul_path(std::string_view what, const fs::path& path) {
  std::string shown;
  for (char c : path_text(path)) {
    // The NUL is spelled out because what() is read as a C string and would end there.
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  throw std::runtime_error(std::string(what) + " " + shown +
                           ": a path cannot hold the character U+0000");
}

// Always gives some path: where the system reports an error, the text is only tidied without
// following links. The path need not exist, since weakly_canonical resolves the part that does and
// appends the rest. An empty path means the current folder.
fs::path resolved_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = path.empty() ? fs::current_path(ec) : fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path resolved;
  if (holds_nul(absolute)) {
    resolved = absolute.lexically_normal();
  } else {
    resolved = fs::weakly_canonical(absolute, ec);
    if (ec) resolved = absolute.lexically_normal();
  }
  // weakly_canonical keeps a trailing separator of the input; the path form has none.
  return path_from_text(normalize_path_text(native_path_style(), path_text(resolved)));
}

bool path_exists(const fs::path& path) noexcept {
  if (holds_nul(path)) return false;
  std::error_code ec;
  // The link itself is examined, so a link whose target is gone still counts as existing.
  const fs::file_status status = fs::symlink_status(path, ec);
  return !ec && fs::exists(status);
}

void create_folders(const fs::path& folder) {
  if (holds_nul(folder)) refuse_nul_path("cannot create folder", folder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Checked separately so that success always means a folder stands there, even if
  // create_directories reports no error for something else in its place.
  if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    throw std::runtime_error("cannot create folder " + path_text(folder) + ": " + ec.message());
  }
}

// All four must agree: a file renamed over another may have the same size and time, but not the
// same inode on the same device.
bool same_version(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_ns == b.modified_ns;
}

std::string stem_of(const fs::path& path) {
  return path_stem(native_path_style(), path_text(path));
}

}  // namespace tickwell
