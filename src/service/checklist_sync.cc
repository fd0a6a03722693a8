// The service's side of other writers: the save that merges, the state after
// a change notice, and the look at the file while the page is idle.
#include "service/open_checklist.h"

namespace tickwell {

namespace fs = std::filesystem;

Json OpenChecklist::store(const fs::path& path, Document document,
                          std::optional<std::int64_t> revision, bool page_path_stale) {
  refuse_foreign_file(path);
  auto ours = std::make_shared<const Document>(std::move(document));
  DocumentSync::Written written = sync_.write(path, ours, revisions_.base_for(revision));
  // The version is kept once the answer has gone: the page's next key does
  // not wait for the history's copy of a large checklist.
  keep_version(written.path, written.document);
  // The page's state is what its next save rests on, unless it takes the
  // state sent back below and names that state's revision.
  revisions_.rest_on(std::move(ours));
  open_document(written.path, written.document);
  Json result = Json::object();
  result["ok"] = true;
  if (written.merged || written.moved || page_path_stale) {
    // The revision the page names in its next save, whole or changes-only.
    result["revision"] = revisions_.hand_out(written.document);
    result["state"] = state_json();
  }
  if (!written.notice.empty()) result["notice"] = written.notice;
  return result;
}

Json OpenChecklist::refresh(const Json& change) {
  Json result = Json::object();
  result["ok"] = true;
  result["revision"] = revisions_.hand_out(sync_.known_document());
  result["state"] = state_json();
  if (change.is_object() && change.contains("notice")) result["notice"] = change["notice"];
  return result;
}

Json OpenChecklist::check_outside_change() {
  if (!state_) return nullptr;
  const DocumentSync::Checked checked = sync_.check();
  std::string merged;
  if (checked.change != DocumentSync::Change::deleted && sync_.known_path() != nullptr) {
    const std::shared_ptr<const Document> known = sync_.known_document();
    std::shared_ptr<const Document> document =
        merge_open_conflict_copies(*sync_.known_path(), known, merged);
    if (document != known && checked.change == DocumentSync::Change::none) {
      cache_document(*sync_.known_path(), std::move(document));
      Json notice = Json::object();
      notice["change"] = "changed";
      notice["notice"] = merged;
      return notice;
    }
  }
  if (checked.change == DocumentSync::Change::none) {
    if (merged.empty()) return nullptr;
    Json notice = Json::object();
    notice["notice"] = merged;
    return notice;
  }
  Json notice = Json::object();
  switch (checked.change) {
    case DocumentSync::Change::changed:
      notice["change"] = "changed";
      note_document_kind(*sync_.known_path());
      cache_document(*sync_.known_path(), sync_.known_document());
      break;
    case DocumentSync::Change::moved:
      notice["change"] = "moved";
      note_document_kind(*sync_.known_path());
      // The new name goes into the recent list, as for a rename here.
      open_document(*sync_.known_path(), sync_.known_document());
      break;
    case DocumentSync::Change::deleted:
    case DocumentSync::Change::none:
      notice["change"] = "deleted";
      break;
  }
  std::string told = checked.notice;
  if (!merged.empty()) told += (told.empty() ? "" : " ") + merged;
  if (!told.empty()) notice["notice"] = told;
  return notice;
}

}  // namespace tickwell
