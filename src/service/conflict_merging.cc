// The service's side of conflict copies: each copy a sync tool left beside
// the open checklist, or beside a listed one, is merged back into its
// checklist through the save's own write, kept in the data folder, and moved
// to the trash, and the page is told.
#include <exception>
#include <map>
#include <utility>

#include "service/checklist_files.h"
#include "service/conflict_copies.h"
#include "service/open_checklist.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void add_sentence(std::string& notice, const std::string& sentence) {
  if (!notice.empty()) notice += " ";
  notice += sentence;
}

}  // namespace

OpenChecklist::CopyOutcome OpenChecklist::take_in_copy(DocumentSync& sync, const ConflictCopy& copy,
                                                       const fs::path& checklist_path,
                                                       std::shared_ptr<const Document>& checklist,
                                                       std::string& notice) {
  if (path_ && same_file(copy.copy, *path_)) {
    return CopyOutcome::left;  // opened on purpose: the user works on it
  }
  const std::optional<std::string> bytes = read_file_bytes(copy.copy);
  if (!bytes) return CopyOutcome::left;
  const std::optional<Document> document = parse_document_text(*bytes);
  if (!document) return CopyOutcome::left;  // a copy that cannot be read stays where it is
  if (copy.form == ConflictForm::host_name && !is_copy_of_checklist(*document, *checklist)) {
    return CopyOutcome::left;  // a checklist of its own under a look-alike name
  }
  const fs::path kept_in = app_data_dir() / MERGED_COPIES_FOLDER;
  const std::string copy_name = path_text(copy.copy.filename());
  const std::string checklist_name = quoted(stem_of(copy.checklist));
  if (keeps_merged_copy(kept_in, copy_name, *bytes)) {
    // Merged before, and the trash refused it then: merging again would only
    // repeat the tasks the copy's texts gave.
    try {
      env_.move_to_trash(copy.copy);
    } catch (const std::exception&) {
      // It stays, as before; it is not listed, since it was merged.
    }
    return CopyOutcome::merged;
  }
  const Document merged = merge_conflict_copy(*checklist, *document);
  // A checklist this program may not write (a newer format) takes nothing
  // in: this throws, and the copy stays where it is.
  refuse_foreign_file(checklist_path);
  if (!same_checklist(merged, *checklist)) {
    checklist =
        sync.write(checklist_path, std::make_shared<const Document>(merged), checklist).document;
  }
  const fs::path kept = keep_merged_copy(kept_in, copy_name, *bytes);
  std::string told = "Merged the conflict copy " + quoted(copy_name) + " into " + checklist_name;
  try {
    env_.move_to_trash(copy.copy);
    told += "; the copy is in the trash.";
  } catch (const std::exception& error) {
    told += "; the copy is kept in " + path_text(kept) + " but stays where it was (" +
            error.what() + ").";
  }
  add_sentence(notice, told);
  return CopyOutcome::merged;
}

std::shared_ptr<const Document> OpenChecklist::merge_open_conflict_copies(
    const fs::path& path, std::shared_ptr<const Document> document, std::string& notice) {
  for (const ConflictCopy& copy : find_conflict_copies(native_platform(), folder_of(path))) {
    if (!same_file(copy.checklist, path)) continue;
    try {
      take_in_copy(sync_, copy, path, document, notice);
    } catch (const std::exception&) {
      // The checklist or the kept copy could not be written: the copy stays
      // where it is, with all it holds, for the next look.
    }
  }
  return document;
}

std::shared_ptr<const Document> OpenChecklist::merge_copies_on_opening(
    const fs::path& path, std::shared_ptr<const Document> document) {
  std::string notice;
  document = merge_open_conflict_copies(path, std::move(document), notice);
  if (!notice.empty()) merge_notice_.emplace(path, notice);
  return document;
}

void OpenChecklist::merge_listed_conflict_copies(std::vector<fs::path>& paths) {
  std::map<fs::path, std::vector<ConflictCopy>> by_folder;
  for (const fs::path& path : paths) by_folder.try_emplace(folder_of(path));
  for (auto& [folder, copies] : by_folder) copies = find_conflict_copies(native_platform(), folder);

  std::vector<fs::path> merged;
  std::string notice;
  bool open_changed = false;
  for (const auto& [folder, copies] : by_folder) {
    for (const ConflictCopy& copy : copies) {
      const bool listed = std::any_of(paths.begin(), paths.end(), [&](const fs::path& path) {
        return same_file(path, copy.checklist);
      });
      if (!listed) continue;
      try {
        if (path_ && same_file(copy.checklist, *path_) && sync_.known_document()) {
          std::shared_ptr<const Document> document = sync_.known_document();
          const std::shared_ptr<const Document> before = document;
          if (take_in_copy(sync_, copy, *sync_.known_path(), document, notice) ==
              CopyOutcome::merged) {
            merged.push_back(copy.copy);
          }
          if (document != before) {
            cache_document(*sync_.known_path(), document);
            open_changed = true;
          }
        } else {
          // A checklist that is not open is written as a save writes it,
          // over what was read here just now.
          DocumentSync other(env_);
          std::shared_ptr<const Document> document = other.open(copy.checklist);
          if (document &&
              take_in_copy(other, copy, copy.checklist, document, notice) == CopyOutcome::merged) {
            merged.push_back(copy.copy);
          }
        }
      } catch (const std::exception&) {
        // As for the open checklist: the copy stays for the next look.
      }
    }
  }
  // The page hears of it after this call, as of a change made elsewhere.
  if (!notice.empty()) {
    pending_change_ = Json::object();
    if (open_changed) pending_change_["change"] = "changed";
    pending_change_["notice"] = notice;
  }
  std::erase_if(paths, [&](const fs::path& path) {
    return std::any_of(merged.begin(), merged.end(),
                       [&](const fs::path& copy) { return same_file(copy, path) || copy == path; });
  });
}

Json OpenChecklist::take_pending_change() { return std::exchange(pending_change_, nullptr); }

}  // namespace tickwell
