// What the page is told about the open checklist beside its client state,
// and the settings-only save of a page that shows a read-only checklist.
#include "service/checklist_files.h"
#include "service/open_checklist.h"
#include "storage/paths.h"

namespace tickwell {

Json OpenChecklist::status() const {
  const std::optional<std::filesystem::path>& current_document_path = path_;
  std::string message;
  std::string problem;
  if (current_document_path) problem = write_problem(*current_document_path);
  const bool foreign =
      current_document_path && foreign_file_ && foreign_file_->first == *current_document_path;
  if (foreign) {
    message = "Opened read-only: Tickwell will not write " + path_text(*current_document_path) +
              ", since " + foreign_file_->second + ".";
  } else if (!problem.empty()) {
    message = "This checklist is read-only: " + path_text(*current_document_path) +
              " cannot be written (" + problem + ").";
  } else if (open_failure_ && current_document_path == open_failure_->first) {
    message = open_failure_->second;
  }
  // Said once, as the checklist the copies went into is first shown.
  if (merge_notice_ && current_document_path == merge_notice_->first) {
    message += (message.empty() ? "" : " ") + merge_notice_->second;
  }
  merge_notice_.reset();
  Json status = Json::object();
  status["readOnly"] = foreign || !problem.empty();
  status["message"] = message;
  return status;
}

Json OpenChecklist::save_settings(const Json& state) {
  settings_.settings().display() = sanitize_settings(state).display();
  settings_.save();
  // A page that loads again gets the settings it last saved.
  if (state_) state_->display() = settings_.settings().display();
  Json result = Json::object();
  result["ok"] = true;
  return result;
}

}  // namespace tickwell
