// The checklist file as the service last knew it, the merging write, and the
// check for changes made elsewhere.
#include "service/document_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "records/checklist_merge.h"
#include "service/checklist_files.h"
#include "service/conflict_copy_names.h"
#include "storage/file_swap.h"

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

DocumentSync::DocumentSync(ServiceEnv& env) : env_(&env) {}

DocumentSync::Read DocumentSync::read(const fs::path& path) {
  Read read;
  std::optional<std::string> bytes = read_file_bytes(path, &read.stamp);
  // A file deleted and made anew by another writer just as it was opened is
  // read again, rather than taken for one that cannot be opened.
  if (!bytes && path_exists(path)) bytes = read_file_bytes(path, &read.stamp);
  if (!bytes) {
    read.result = path_exists(path) ? Read::unopenable : Read::missing;
    return read;
  }
  std::optional<Document> document = parse_document_text(*bytes);
  if (!document) {
    read.result = Read::unreadable;
    return read;
  }
  document->name = stem_of(path);
  read.document = std::move(*document);
  read.result = Read::readable;
  return read;
}

DocumentSync::Read DocumentSync::read_patiently(const fs::path& path) {
  Read now = read(path);
  std::int64_t waited_ms = 0;
  for (std::size_t round = 0; now.result == Read::unreadable; ++round) {
    // A few reads a moment apart for a writer about to finish; after them,
    // only a file whose size or time still moves is being written, and it
    // is waited for up to a limit that grows with its size.
    int wait = 0;
    if (round < std::size(UNREADABLE_RETRY_MS)) {
      wait = UNREADABLE_RETRY_MS[round];
    } else if (now.moved && waited_ms < settle_limit_ms(now.stamp.size)) {
      wait = SETTLING_RETRY_MS;
    } else {
      break;
    }
    env_->pause(std::chrono::milliseconds(wait));
    waited_ms += wait;
    const FileStamp before = now.stamp;
    now = read(path);
    now.moved = now.result == Read::unreadable && !same_version(before, now.stamp);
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
                                          const std::shared_ptr<const Document>& base) {
  static const Document NO_BASE{};
  Written out;
  out.checked = path;
  // What the document to write rests on, and the document itself; both move
  // on when another writer's version is merged in.
  const bool known_at_start = known_ && known_->path == path;
  std::shared_ptr<const Document> rests_on =
      known_at_start && base ? base : std::shared_ptr<const Document>();
  std::shared_ptr<const Document> mine = std::move(ours);
  if (std::shared_ptr<const Document> late = merge_late_writes(mine, out.notice)) {
    mine = std::move(late);
    out.merged = true;
  }

  for (int round = 0; round < MAX_WRITE_ROUNDS; ++round) {
    const bool known = known_ && known_->path == out.checked;
    // What the file holds now, when it may have to be merged in.
    std::shared_ptr<const Document> theirs;
    std::optional<FileStamp> expected;
    bool unreadable = false;
    const std::optional<FileStamp> stamp = file_stamp(out.checked);
    if (known && stamp == known_->stamp) {
      // Nobody touched the file (or it stays deleted): only a base older than
      // what it holds asks for a merge.
      expected = stamp;
      theirs = known_->document;
    } else if (!stamp) {
      if (known) {
        if (auto moved = find_moved()) {
          out.checked = moved->first;
          out.moved = true;
          out.notice = "Renamed elsewhere to " + quoted_name(out.checked) + ".";
          follow(out.checked);
          known_->stamp = moved->second.stamp;
          known_->document = std::make_shared<const Document>(std::move(moved->second.document));
          continue;  // looked at again under its new name
        }
        // Deleted: written again, with what this window last knew of it.
        theirs = known_->document;
        out.notice = quoted_name(out.checked) +
                     " was deleted elsewhere. Tickwell wrote it again with what this window "
                     "shows.";
      }
    } else {
      Read now = read_patiently(out.checked);
      expected = now.stamp;
      if (now.result == Read::readable) {
        // A file this window never read is written as it was given.
        if (known) theirs = std::make_shared<const Document>(std::move(now.document));
      } else if (now.result == Read::unopenable) {
        throw std::runtime_error("cannot read " + path_text(out.checked) +
                                 " to see what it holds; it was left as it is");
      } else if (now.result == Read::unreadable) {
        unreadable = true;
        if (known) theirs = known_->document;
      } else {
        expected.reset();  // gone since the look: look again
        continue;
      }
    }

    std::shared_ptr<const Document> document = mine;
    const Document& merge_base = rests_on ? *rests_on : NO_BASE;
    if (theirs && theirs != rests_on && !same_checklist(*theirs, merge_base)) {
      document = std::make_shared<const Document>(
          merge_documents(merge_base, *theirs, Document(*mine)).document);
      out.merged = true;
    }

    ReplaceOptions options;
    options.before_exchange = [this] { env_->before_replace(); };
    options.keep_displaced = unreadable;
    options.hold_displaced = theirs != nullptr;
    GuardedReplace replaced =
        replace_file_if_unchanged(out.checked, format_document(*document), expected, options);
    if (replaced.outcome == GuardedReplace::Outcome::changed) {
      // What stood there for a moment may still be written into.
      if (replaced.held) hold(std::move(replaced.held), document);
      continue;
    }
    out.path = out.checked;
    wrote(out.checked, document, replaced.stamp);
    if (replaced.held) hold(std::move(replaced.held), theirs);
    if (replaced.outcome == GuardedReplace::Outcome::written) {
      if (replaced.displaced) {
        const fs::path copy = keep_unreadable(*replaced.displaced, out.checked);
        out.notice = quoted_name(out.checked) + " could not be read, so what it held was kept in " +
                     path_text(copy) + " before Tickwell saved this checklist.";
      }
      out.document = std::move(document);
      return out;
    }
    // Another writer's version landed between the look and the replace: it
    // is merged into what now stands there, and written again.
    Read displaced = read_patiently(*replaced.displaced);
    if (displaced.result != Read::readable) {
      const fs::path copy = keep_unreadable(*replaced.displaced, out.checked);
      out.notice = quoted_name(out.checked) + " was being written elsewhere as Tickwell saved, " +
                   "so what it held then was kept in " + path_text(copy) + ".";
      out.document = std::move(document);
      return out;
    }
    std::error_code ignored;
    fs::remove(*replaced.displaced, ignored);
    displaced.document.name = stem_of(out.checked);
    const Document& was = theirs ? *theirs : merge_base;
    if (same_checklist(displaced.document, was)) {
      out.document = std::move(document);
      return out;
    }
    mine = std::make_shared<const Document>(
        merge_documents(was, displaced.document, Document(*document)).document);
    rests_on = document;
    out.merged = true;
  }
  throw std::runtime_error("cannot write " + path_text(out.checked) +
                           ": another program kept changing it while Tickwell saved");
}

void DocumentSync::rename_to(const fs::path& target) {
  if (!known_) throw std::logic_error("no checklist file is known to rename");
  if (known_->path == target) return;
  const fs::path& from = known_->path;
  SwapResult renamed = SwapResult::done;
  if (!same_file(from, target)) {
    renamed = rename_without_replacing(from, target);
  } else if (std::error_code ec; !fs::is_symlink(from, ec) && !fs::is_symlink(target, ec)) {
    // Another spelling of the same name (letter case, on a system that
    // ignores it): renamed, so that the name shows as asked.
    fs::rename(from, target, ec);
    if (ec) {
      renamed = SwapResult::failed;
      errno = ec.default_error_condition().value();
    }
  }
  // Otherwise a link leads from one name to the other: the file already has
  // the name asked for, and both stay.
  if (renamed == SwapResult::exists) {
    throw std::runtime_error("cannot rename " + path_text(from) + " to " + path_text(target) +
                             ": a file of that name is already there");
  }
  if (renamed != SwapResult::done) {
    throw std::runtime_error("cannot rename " + path_text(from) + " to " + path_text(target) +
                             ": " + std::generic_category().message(errno));
  }
  // The rename changes the file's change time only; a stamp that differs in
  // more than that is another writer's change, left for the next check.
  const std::optional<FileStamp> now = file_stamp(target);
  if (now && known_->stamp && same_version(*now, *known_->stamp)) known_->stamp = now;
  known_->path = target;
}

fs::path DocumentSync::keep_unreadable(const fs::path& held, const fs::path& path) {
  for (int attempt = 0;; ++attempt) {
    const fs::path copy = unreadable_copy_path(path);
    const SwapResult kept = rename_without_replacing(held, copy);
    if (kept == SwapResult::done) return copy;
    if (kept != SwapResult::exists || attempt == 100) {
      // The bytes are still kept: under the temporary name they have.
      return held;
    }
  }
}

void DocumentSync::hold(std::shared_ptr<HeldFile> file, std::shared_ptr<const Document> had) {
  // The oldest that nothing wrote into go first; one written into stays for
  // the next look to merge.
  for (auto it = taken_out_.begin();
       taken_out_.size() >= MAX_TAKEN_OUT && it != taken_out_.end();) {
    it = it->file->changed() ? it + 1 : taken_out_.erase(it);
  }
  taken_out_.push_back(TakenOut{std::move(file), std::move(had), env_->steady_now()});
}

std::shared_ptr<const Document> DocumentSync::merge_late_writes(
    const std::shared_ptr<const Document>& into, std::string& notice) {
  std::shared_ptr<const Document> merged;
  const auto now = env_->steady_now();
  std::vector<TakenOut> still_held;
  for (TakenOut& taken : taken_out_) {
    const bool held_long_enough = now - taken.at >= HOLD_TAKEN_OUT_FOR;
    if (!taken.file->changed()) {
      if (!held_long_enough) still_held.push_back(std::move(taken));
      continue;
    }
    const std::optional<std::string> bytes = taken.file->read();
    std::optional<Document> late = bytes ? parse_document_text(*bytes) : std::nullopt;
    if (!late) {
      // Still being written: looked at again until the hold ends, then kept.
      if (!held_long_enough) {
        still_held.push_back(std::move(taken));
      } else if (bytes && known_) {
        const fs::path copy = unreadable_copy_path(known_->path);
        try {
          write_file_atomically(copy, *bytes);
          notice = "Another program wrote into " + quoted_name(known_->path) +
                   " as Tickwell saved it; what it wrote could not be read, so it was kept in " +
                   path_text(copy) + ".";
        } catch (const std::exception&) {
        }
      }
      continue;
    }
    late->name = taken.had->name;
    if (same_checklist(*late, *taken.had)) continue;
    const Document& current = merged ? *merged : *into;
    merged = std::make_shared<const Document>(
        merge_documents(*taken.had, *late, Document(current)).document);
  }
  taken_out_ = std::move(still_held);
  return merged;
}

DocumentSync::Checked DocumentSync::check() {
  Checked out;
  if (!known_) return out;
  if (known_->stamp) {
    std::string notice;
    if (std::shared_ptr<const Document> late = merge_late_writes(known_->document, notice)) {
      try {
        write(known_->path, late, known_->document);
      } catch (const std::exception&) {
        // Kept as what is known: the next write merges it in.
        known_->document = std::move(late);
      }
      out.change = Change::changed;
      out.notice = notice;
      return out;
    }
  }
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

bool DocumentSync::unchanged(const fs::path& path) const {
  return known_ && known_->path == path && known_->stamp && file_stamp(path) == known_->stamp;
}

}  // namespace tickwell
