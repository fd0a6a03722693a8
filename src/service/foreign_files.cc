// Files that are not checklists this program may write (another program's
// JSON, a checklist of a newer format): noticed when opened, shown read-only,
// never written, and saved as a new checklist when the user asks.
#include <stdexcept>

#include "records/document_kind.h"
#include "service/checklist_files.h"
#include "service/open_checklist.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// Why the file at `path` must not be written; nullopt when it holds a
// checklist this program may write, or nothing readable (a missing or
// unreadable file is the merging write's concern).
std::optional<std::string> foreign_reason(const fs::path& path) {
  const std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  DocumentKind kind = document_kind(*bytes);
  if (kind.kind == DocumentKind::not_a_checklist || kind.kind == DocumentKind::newer_version) {
    return std::move(kind.reason);
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<const Document> OpenChecklist::open_file(const fs::path& path) {
  std::shared_ptr<const Document> document = sync_.open(path);
  if (document) note_document_kind(path);
  return document;
}

void OpenChecklist::note_document_kind(const fs::path& path) {
  if (std::optional<std::string> reason = foreign_reason(path)) {
    foreign_file_.emplace(path, std::move(*reason));
  } else if (foreign_file_ && foreign_file_->first == path) {
    foreign_file_.reset();
  }
}

void OpenChecklist::refuse_foreign_file(const fs::path& path) const {
  std::optional<std::string> reason;
  if (foreign_file_ && (foreign_file_->first == path || same_file(foreign_file_->first, path))) {
    reason = foreign_file_->second;
  } else if (!sync_.unchanged(path)) {
    // Not the checklist last read or written here: what it holds now decides.
    reason = foreign_reason(path);
  }
  if (reason)
    throw std::runtime_error("Tickwell will not write " + path_text(path) + ": " + *reason);
}

ClientState OpenChecklist::save_as_new() {
  // The tree shown is the one held: a read-only page makes no edits.
  const std::shared_ptr<const Document> shown = cached_document_;
  if (!state_ || !shown) throw std::logic_error("no client state is cached");
  const Json name(shown->name);
  settings_.reload();
  auto [path, document] = create_known_document(&name, shown->tasks);
  switch_to(path, std::move(document));
  return state();
}

}  // namespace tickwell
