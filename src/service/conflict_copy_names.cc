// The names sync tools give conflict copies, read back to the checklist they
// were made of.
#include "service/conflict_copy_names.h"

#include <algorithm>
#include <cstddef>

#include "storage/paths.h"

namespace tickwell {

namespace {

constexpr std::string_view EXTENSION = ".tkwl";
constexpr std::string_view SYNC_CONFLICT = ".sync-conflict-";
constexpr std::string_view CONFLICTED_COPY = "conflicted copy";
// Longer host names are not computer names (a DNS label holds at most 63).
constexpr std::size_t MAX_HOST_NAME = 63;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_alnum(char c) { return is_digit(c) || is_upper(c) || (c >= 'a' && c <= 'z'); }

bool all_digits(std::string_view text, std::size_t count) {
  return text.size() == count && std::all_of(text.begin(), text.end(), is_digit);
}

// YYYYMMDD-HHMMSS-DEVICE, DEVICE letters and digits.
bool is_sync_conflict_tail(std::string_view tail) {
  if (tail.size() < 17 || tail[8] != '-' || tail[15] != '-') return false;
  const std::string_view device = tail.substr(16);
  return all_digits(tail.substr(0, 8), 8) && all_digits(tail.substr(9, 6), 6) && !device.empty() &&
         std::all_of(device.begin(), device.end(), is_alnum);
}

// What stands between " (" and the closing ")": "conflicted copy", with a
// host ("Anna's ", "LAPTOP ") before it and a date or a user after it.
bool is_conflicted_copy_note(std::string_view note) {
  const std::size_t at = note.find(CONFLICTED_COPY);
  if (at == std::string_view::npos) return false;
  const std::string_view after = note.substr(at + CONFLICTED_COPY.size());
  return (at == 0 || note[at - 1] == ' ') && (after.empty() || after.front() == ' ');
}

// A computer name as the system gives it for a conflict copy: capitals,
// digits and inner hyphens, at least one letter.
bool is_host_name(std::string_view host) {
  return !host.empty() && host.size() <= MAX_HOST_NAME && host.front() != '-' &&
         host.back() != '-' && std::any_of(host.begin(), host.end(), is_upper) &&
         std::all_of(host.begin(), host.end(),
                     [](char c) { return is_upper(c) || is_digit(c) || c == '-'; });
}

class Folder {
 public:
  Folder(Platform platform, const std::vector<std::string>& names)
      : platform_(platform), names_(names) {}

  // The listed file name of the checklist whose stem is `stem`, or nullptr.
  const std::string* checklist(std::string_view stem) const {
    if (stem.empty()) return nullptr;
    const std::string wanted = std::string(stem) + std::string(EXTENSION);
    for (const std::string& name : names_) {
      if (paths_equal(path_style(platform_), name, wanted)) return &name;
    }
    return nullptr;
  }

  std::optional<ConflictCopyName> copy_of(std::string_view file_name) const {
    if (!is_checklist_file_name(platform_, file_name) || file_name.size() <= EXTENSION.size()) {
      return std::nullopt;
    }
    const std::string_view stem = file_name.substr(0, file_name.size() - EXTENSION.size());
    std::optional<ConflictCopyName> found = by_sync_conflict(stem);
    if (!found) found = by_conflicted_copy(stem);
    if (!found) found = by_host_name(stem);
    if (!found) return std::nullopt;
    // A copy of a copy belongs to the checklist the first one was made of;
    // a checklist that only may be a copy is taken as a checklist of its own.
    std::optional<ConflictCopyName> deeper = copy_of(found->checklist);
    if (deeper && deeper->form != ConflictForm::host_name) {
      found->checklist = std::move(deeper->checklist);
    }
    return found;
  }

 private:
  std::optional<ConflictCopyName> by_sync_conflict(std::string_view stem) const {
    const std::size_t at = stem.rfind(SYNC_CONFLICT);
    if (at == std::string_view::npos ||
        !is_sync_conflict_tail(stem.substr(at + SYNC_CONFLICT.size())))
      return std::nullopt;
    return named(stem.substr(0, at), ConflictForm::sync_conflict);
  }

  std::optional<ConflictCopyName> by_conflicted_copy(std::string_view stem) const {
    if (stem.empty() || stem.back() != ')') return std::nullopt;
    const std::size_t word = stem.rfind(CONFLICTED_COPY);
    if (word == std::string_view::npos) return std::nullopt;
    // The note may hold parentheses of its own (a computer's name): the
    // nearest " (" that leaves a checklist's name before it opens it.
    for (std::size_t open = stem.rfind(" (", word); open != std::string_view::npos && open > 0;
         open = stem.rfind(" (", open - 1)) {
      const std::string_view note = stem.substr(open + 2, stem.size() - open - 3);
      if (!is_conflicted_copy_note(note)) continue;
      if (auto found = named(stem.substr(0, open), ConflictForm::conflicted_copy)) return found;
    }
    return std::nullopt;
  }

  // The shortest host first: "Trip-DESKTOP-4F2K" is read as Trip-DESKTOP
  // with host 4F2K only when Trip-DESKTOP.tkwl is there.
  std::optional<ConflictCopyName> by_host_name(std::string_view stem) const {
    for (std::size_t dash = stem.rfind('-'); dash != std::string_view::npos && dash > 0;
         dash = stem.rfind('-', dash - 1)) {
      const std::string_view host = stem.substr(dash + 1);
      if (!is_host_name(host)) break;
      if (auto found = named(stem.substr(0, dash), ConflictForm::host_name)) return found;
    }
    return std::nullopt;
  }

  std::optional<ConflictCopyName> named(std::string_view stem, ConflictForm form) const {
    const std::string* name = checklist(stem);
    if (name == nullptr) return std::nullopt;
    return ConflictCopyName{*name, form};
  }

  Platform platform_;
  const std::vector<std::string>& names_;
};

}  // namespace

std::optional<ConflictCopyName> conflict_copy_name(
    Platform platform, std::string_view file_name,
    const std::vector<std::string>& checklist_names) {
  return Folder(platform, checklist_names).copy_of(file_name);
}

}  // namespace tickwell
