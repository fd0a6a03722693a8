// Checklist names, safe file names and unique checklist paths.
#include "records/names.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "records/utf8.h"
#include "records/values.h"
#include "storage/file_names.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// Runs of white space become one space; white space at both ends goes.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = detail::decode_wtf8(text, i);
    if (is_white_space(c)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.append(text.data() + i, length);
    }
    i += length;
  }
  return out;
}

// The largest cut of `text` at most `limit` bytes in that ends a grapheme
// cluster and no WTF-8 sequence; 0 when there is none.
std::size_t last_character_end(std::string_view text, std::size_t limit) {
  std::vector<bool> code_point_end(limit + 1, false);
  std::size_t last = 0;  // the last code point end within the limit
  for (std::size_t i = 0; i <= limit;) {
    code_point_end[i] = true;
    last = i;
    if (i == text.size()) break;
    i += detail::decode_wtf8(text, i).second;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> clusters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::size_t end = 0;
  if (U_SUCCESS(status)) {
    clusters->setText(utext, status);
    const auto at = static_cast<int32_t>(last);
    for (int32_t b = clusters->isBoundary(at) ? at : clusters->preceding(at);
         U_SUCCESS(status) && b > 0; b = clusters->previous()) {
      if (code_point_end[static_cast<std::size_t>(b)]) {
        end = static_cast<std::size_t>(b);
        break;
      }
    }
  }
  utext_close(utext);
  return end;
}

}  // namespace

std::string fit_file_name_stem(std::string_view stem, std::size_t room) {
  if (stem.size() <= room) return std::string(stem);
  std::size_t end = last_character_end(stem, room);
  if (end == 0) {
    // One character longer than the room: cut it between code points.
    end = room;
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
  }
  std::string out(stem.substr(0, end));
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out.empty() ? DEFAULT_CHECKLIST_NAME : out;
}

std::string normalize_checklist_name(std::string_view name) {
  std::string out = collapse_white_space(name);
  return out.empty() ? DEFAULT_CHECKLIST_NAME : out;
}

std::string normalize_checklist_name(const Json* value) {
  if (!truthy(value)) return DEFAULT_CHECKLIST_NAME;
  return normalize_checklist_name(coerce_text(*value));
}

std::string safe_checklist_filename(PathStyle style, std::string_view name) {
  std::string text = normalize_checklist_name(name);
  // Every invalid character is ASCII, so bytes can be replaced one by one.
  for (char& c : text) {
    if (is_forbidden_file_name_char(PathStyle::windows, c)) c = ' ';
  }
  text = collapse_white_space(text);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return DEFAULT_CHECKLIST_NAME;
  if (is_reserved_file_name(style, text)) {
    // After the device's word, before any spaces and the first full stop.
    std::size_t end = std::min(text.find('.'), text.size());
    while (end > 0 && text[end - 1] == ' ') --end;
    text.insert(end, "_");
  }
  return text;
}

std::string safe_checklist_filename(std::string_view name) {
  return safe_checklist_filename(native_path_style(), name);
}

namespace {

// The longest beginning of `text` in bytes that takes at most `units`
// UTF-16 units and ends where a code point ends.
std::size_t bytes_within_units(std::string_view text, std::size_t units) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = detail::decode_wtf8(text, i).second;
    used += utf16_length(text.substr(i, length));
    if (used > units) return i;
    i += length;
  }
  return text.size();
}

// The stem resolve_unique_checklist_path composes from a safe name and a
// duplicate suffix ("" or " n"), for a file name that may take `units`
// UTF-16 units (see file_name_room).
std::string candidate_stem(std::string_view base, std::string_view suffix, std::size_t units) {
  const std::size_t extension = std::string_view(CHECKLIST_EXTENSION).size();
  std::size_t room = MAX_FILE_NAME_BYTES - extension - suffix.size();
  const std::size_t fixed = extension + suffix.size();  // ASCII: one unit a byte
  room = std::min(room, bytes_within_units(base, units > fixed ? units - fixed : 0));
  return fit_file_name_stem(base, room) + std::string(suffix);
}

// The UTF-16 units a file name may take in `folder` under `style`.
std::size_t name_room(PathStyle style, const std::filesystem::path& folder) {
  return file_name_room(style, path_text(resolved_path(folder)));
}

}  // namespace

std::string name_for_file_stem(std::string_view name, std::string_view stem) {
  const std::string base = safe_checklist_filename(name);
  if (base == stem || base.size() <= stem.size()) return std::string(stem);
  std::string_view suffix;
  const std::size_t space = stem.rfind(' ');
  if (space != std::string_view::npos && space + 1 < stem.size() &&
      stem.find_first_not_of("0123456789", space + 1) == std::string_view::npos) {
    suffix = stem.substr(space);
  }
  // A base cut to fit (the file name's limit, or the room the folder's path
  // left) is a beginning of it that ends where a character ends.
  for (const std::string_view s : {std::string_view(), suffix}) {
    const std::string_view cut = stem.substr(0, stem.size() - s.size());
    if (!cut.empty() && base.starts_with(cut) && fit_file_name_stem(base, cut.size()) == cut) {
      return base + std::string(s);
    }
  }
  return std::string(stem);
}

std::filesystem::path resolve_unique_checklist_path(
    PathStyle style, const std::filesystem::path& folder, std::string_view name,
    const std::optional<std::filesystem::path>& current_path) {
  create_folders(folder);
  const std::string base = safe_checklist_filename(style, name);
  const std::size_t units = name_room(style, folder);
  std::optional<std::string> current;
  if (current_path) current = path_text(resolved_path(*current_path));
  for (unsigned long long n = 0;; ++n) {
    std::string file_name = candidate_stem(base, n > 0 ? " " + std::to_string(n) : "", units);
    file_name += CHECKLIST_EXTENSION;
    std::filesystem::path candidate = folder / path_from_text(file_name);
    if (current && paths_equal(style, path_text(resolved_path(candidate)), *current)) {
      return candidate;
    }
    if (!path_exists(candidate)) return candidate;
  }
}

std::filesystem::path resolve_unique_checklist_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::optional<std::filesystem::path>& current_path) {
  return resolve_unique_checklist_path(native_path_style(), folder, name, current_path);
}

std::filesystem::path unique_checklist_path(std::string_view name) {
  return resolve_unique_checklist_path(checklist_documents_dir(), name);
}

}  // namespace tickwell
