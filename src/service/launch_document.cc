// Which checklist a start opens: the requested one, the pending one, a new
// one, the most recent one, the newest file, or a new one after all.
#include <optional>
#include <string>
#include <utility>

#include "service/checklist_api.h"
#include "service/checklist_files.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

fs::path ChecklistApi::launch_document() {
  Settings& settings = settings_.settings();
  if (requested_document_) {
    if (auto path = existing_path(path_text(*requested_document_))) return resolved_path(*path);
  }

  if (!settings.pending_launch_document.empty()) {
    const std::string pending = std::exchange(settings.pending_launch_document, std::string());
    if (auto path = existing_path(pending)) {
      settings_.save();
      return resolved_path(*path);
    }
    // The cleared value reaches the file with the next settings write.
  }

  if (start_new_checklist_) return open_.create_file(nullptr);

  for (const std::string& entry : settings.recent_files) {
    if (auto path = existing_path(entry)) return resolved_path(*path);
  }

  std::vector<fs::path> files = list_checklist_files(checklist_documents_dir());
  if (!files.empty()) {
    order_newest_first(files);
    return resolved_path(files.front());
  }

  return open_.create_file(nullptr);
}

}  // namespace tickwell
