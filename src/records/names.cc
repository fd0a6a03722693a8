// Checklist names, safe file names and unique checklist paths.
#include "records/names.h"

#include <stdexcept>
#include <system_error>

#include "records/utf8.h"
#include "records/values.h"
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

bool is_invalid_file_name_char(char c) {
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
      return static_cast<unsigned char>(c) < 0x20;
  }
}

}  // namespace

std::string normalize_checklist_name(std::string_view name) {
  std::string out = collapse_white_space(name);
  return out.empty() ? DEFAULT_CHECKLIST_NAME : out;
}

std::string normalize_checklist_name(const Json* value) {
  if (!truthy(value)) return DEFAULT_CHECKLIST_NAME;
  return normalize_checklist_name(coerce_text(*value));
}

std::string safe_checklist_filename(std::string_view name) {
  std::string text = normalize_checklist_name(name);
  // Every invalid character is ASCII, so bytes can be replaced one by one.
  for (char& c : text) {
    if (is_invalid_file_name_char(c)) c = ' ';
  }
  text = collapse_white_space(text);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text.empty() ? DEFAULT_CHECKLIST_NAME : text;
}

std::filesystem::path resolve_unique_checklist_path(
    PathStyle style, const std::filesystem::path& folder, std::string_view name,
    const std::optional<std::filesystem::path>& current_path) {
  create_folders(folder);
  const std::string base = safe_checklist_filename(name);
  std::optional<std::string> current;
  if (current_path) current = resolved_path(*current_path).string();
  for (unsigned long long n = 0;; ++n) {
    std::string file_name = base;
    if (n > 0) {
      file_name += ' ';
      file_name += std::to_string(n);
    }
    file_name += CHECKLIST_EXTENSION;
    std::filesystem::path candidate = folder / file_name;
    if (current && paths_equal(style, resolved_path(candidate).string(), *current)) {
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
