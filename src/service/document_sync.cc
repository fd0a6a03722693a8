// The checklist file as the service last knew it, the merging write, and the
// check for changes made elsewhere.
#include "service/document_sync.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "records/checklist_merge.h"
#include "service/checklist_files.h"
#include "service/conflict_copy_names.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

std::string quoted_name(const fs::path& path) { return "\"" + path_text(path.filename()) + "\""; }

// NAME.unreadable, or NAME.unreadable-2, -3, ... when that is taken.
fs::path unreadable_copy_path(const fs::path& path) {
  const std::string base = path_text(path) + ".unreadable";
  fs::path candidate = path_from_text(base);
  for (int n = 2; path_exists(candidate); ++n)
    candidate = path_from_text(base + "-" + std::to_string(n));
  return candidate;
}

bool shares_a_task(const std::vector<Task>& a, const std::vector<Task>& b) {
  if (a.empty() && b.empty()) return true;
  std::vector<const std::string*> ids;
  auto collect = [&](auto& self, const std::vector<Task>& tasks) -> void {
    for (const Task& task : tasks) {
      if (!task.id.empty()) ids.push_back(&task.id);
      self(self, task.children);
    }
  };
  collect(collect, a);
  std::sort(ids.begin(), ids.end(), [](auto* x, auto* y) { return *x < *y; });
  auto found = [&](auto& self, const std::vector<Task>& tasks) -> bool {
    for (const Task& task : tasks) {
      if (!task.id.empty() && std::binary_search(ids.begin(), ids.end(), &task.id,
                                                 [](auto* x, auto* y) { return *x < *y; })) {
        return true;
      }
      if (self(self, task.children)) return true;
    }
    return false;
  };
  return found(found, b);
}

}  // namespace

bool same_checklist(const Document& a, const Document& b) {
  return a.name == b.name && a.created_at == b.created_at && a.tasks == b.tasks;
}

DocumentSync::DocumentSync(Pause pause) { set_pause(std::move(pause)); }

void DocumentSync::set_pause(Pause pause) {
  pause_ = std::move(pause);
  if (!pause_) pause_ = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

DocumentSync::Read DocumentSync::read(const fs::path& path) {
  Read read;
  std::optional<std::string> bytes = read_file_bytes(path, &read.stamp);
  if (!bytes) {
    read.result = path_exists(path) ? Read::unopenable : Read::missing;
    return read;
  }
  std::optional<Document> document = parse_document_text(*bytes);
  if (!document) {
    read.result = Read::unreadable;
    read.bytes = std::move(*bytes);
    return read;
  }
  document->name = stem_of(path);
  read.document = std::move(*document);
  read.result = Read::readable;
  return read;
}

DocumentSync::Read DocumentSync::read_patiently(const fs::path& path) {
  Read now = read(path);
  for (int wait : UNREADABLE_RETRY_MS) {
    if (now.result != Read::unreadable) break;
    pause_(std::chrono::milliseconds(wait));
    now = read(path);
  }
  return now;
}

std::shared_ptr<const Document> DocumentSync::open(const fs::path& path) {
  Read now = read(path);
  if (now.result != Read::readable) return nullptr;
  auto document = std::make_shared<const Document>(std::move(now.document));
  known_ = Known{path, now.stamp, document};
  followed_from_.clear();
  return document;
}

void DocumentSync::wrote(const fs::path& path, std::shared_ptr<const Document> document,
                         FileStamp stamp) {
  if (!known_ || known_->path != path) followed_from_.clear();
  known_ = Known{path, stamp, std::move(document)};
}

// Whether `candidate` is named as a sync tool names a conflict copy of the
// known file: a sync tool that finds a conflict renames the file to that
// name and writes the other version under the file's name, so the file is
// not followed there (the copy is merged back instead).
bool DocumentSync::is_sync_tool_copy(const fs::path& candidate) const {
  const std::optional<ConflictCopyName> copy = conflict_copy_name(
      native_platform(), path_text(candidate.filename()), {path_text(known_->path.filename())});
  return copy && copy->form != ConflictForm::host_name;
}

// The known file under another name in its folder: the same file (a rename),
// else the one checklist written since that has the same creation time and
// shares a task with it (another Tickwell's rename writes a new file). Two
// such files (a sync tool's conflict copy beside it) follow neither.
std::optional<std::pair<fs::path, DocumentSync::Read>> DocumentSync::find_moved() const {
  if (!known_ || !known_->stamp) return std::nullopt;
  const FileStamp& was = *known_->stamp;
  fs::path folder = known_->path.parent_path();
  if (folder.empty()) folder = ".";
  std::optional<std::pair<fs::path, Read>> match;
  int matches = 0;
  for (const fs::path& candidate : list_checklist_files(folder)) {
    const std::optional<FileStamp> stamp = file_stamp(candidate);
    if (!stamp || candidate == known_->path || is_sync_tool_copy(candidate)) continue;
    const bool same_file = stamp->device == was.device && stamp->inode == was.inode;
    if (!same_file && stamp->changed_ns < was.changed_ns) continue;
    Read now = read(candidate);
    if (now.result != Read::readable) continue;
    if (same_file) return std::make_pair(candidate, std::move(now));
    if (now.document.created_at == known_->document->created_at &&
        shares_a_task(now.document.tasks, known_->document->tasks)) {
      ++matches;
      match = std::make_pair(candidate, std::move(now));
    }
  }
  if (matches != 1) return std::nullopt;
  return match;
}

void DocumentSync::follow(const fs::path& to) {
  followed_from_.push_back(known_->path);
  known_->path = to;
}

DocumentSync::Written DocumentSync::write(const fs::path& path,
                                          std::shared_ptr<const Document> ours,
                                          const std::shared_ptr<const Document>& base,
                                          const std::optional<fs::path>& write_to) {
  static const Document NO_BASE{};
  Written out;
  out.checked = path;
  const bool known = known_ && known_->path == path;
  const Document* their_version = nullptr;  // what the file holds, when a merge may be needed
  Read now;
  const std::optional<FileStamp> stamp = file_stamp(path);
  if (known && stamp == known_->stamp) {
    // Nobody touched the file (or it stays deleted): only a base older than
    // what it holds asks for a merge.
    if (base != known_->document) their_version = known_->document.get();
  } else if (!stamp) {
    if (known) {
      if (auto moved = find_moved()) {
        out.checked = moved->first;
        out.moved = true;
        now = std::move(moved->second);
        their_version = &now.document;
        out.notice = "Renamed elsewhere to " + quoted_name(out.checked) + ".";
      } else {
        out.notice = quoted_name(path) +
                     " was deleted elsewhere. Tickwell wrote it again with what this window shows.";
      }
    }
  } else {
    now = read_patiently(path);
    if (now.result == Read::readable) {
      their_version = &now.document;
    } else if (now.result == Read::unopenable && (!write_to || *write_to == path)) {
      throw std::runtime_error("cannot read " + path.string() +
                               " to see what it holds; it was left as it is");
    } else if (now.result == Read::unreadable) {
      const fs::path copy = unreadable_copy_path(path);
      write_file_atomically(copy, now.bytes);
      out.notice = quoted_name(path) + " could not be read, so what it held was kept in " +
                   path_text(copy) + " before Tickwell saved this checklist.";
    }
  }

  const Document& merge_base = known && base ? *base : NO_BASE;
  if (their_version != nullptr && !same_checklist(*their_version, merge_base)) {
    out.document = std::make_shared<const Document>(
        merge_documents(merge_base, *their_version, Document(*ours)).document);
    out.merged = true;
  } else {
    out.document = std::move(ours);
  }
  out.path = write_to.value_or(out.checked);
  const FileStamp written = write_document_file(out.path, *out.document);
  if (out.moved) follow(out.checked);
  wrote(out.path, out.document, written);
  return out;
}

DocumentSync::Checked DocumentSync::check() {
  Checked out;
  if (!known_) return out;
  const std::optional<FileStamp> stamp = file_stamp(known_->path);
  if (stamp == known_->stamp) return out;
  if (!stamp) {
    if (auto moved = find_moved()) {
      follow(moved->first);
      known_->stamp = moved->second.stamp;
      known_->document = std::make_shared<const Document>(std::move(moved->second.document));
      out.change = Change::moved;
    } else {
      known_->stamp.reset();
      out.change = Change::deleted;
      out.notice = quoted_name(known_->path) +
                   " was deleted elsewhere. This window keeps what it shows and writes the file "
                   "again at your next change.";
    }
    return out;
  }
  Read now = read(known_->path);
  if (now.result != Read::readable) return out;  // the next check or write sees to it
  known_->stamp = now.stamp;
  if (same_checklist(now.document, *known_->document)) return out;
  known_->document = std::make_shared<const Document>(std::move(now.document));
  out.change = Change::changed;
  return out;
}

const fs::path* DocumentSync::known_path() const { return known_ ? &known_->path : nullptr; }

std::shared_ptr<const Document> DocumentSync::known_document() const {
  return known_ ? known_->document : nullptr;
}

bool DocumentSync::followed_from(const fs::path& path) const {
  return std::find(followed_from_.begin(), followed_from_.end(), path) != followed_from_.end();
}

void PageBases::set(std::shared_ptr<const Document> document) { current_ = std::move(document); }

std::int64_t PageBases::hand_out(std::shared_ptr<const Document> document) {
  const std::int64_t revision = next_revision_++;
  handed_out_.emplace_back(revision, std::move(document));
  if (handed_out_.size() > KEPT) handed_out_.pop_front();
  return revision;
}

std::shared_ptr<const Document> PageBases::base_for(std::optional<std::int64_t> revision) const {
  if (revision) {
    for (const auto& [kept, document] : handed_out_) {
      if (kept == *revision) return document;
    }
  }
  return current_;
}

}  // namespace tickwell
