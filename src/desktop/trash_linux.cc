// The freedesktop trash through GIO, so that the file manager shows the file
// in its trash and can put it back (Trash/files with its Trash/info record).
#include <gio/gio.h>

#include <stdexcept>
#include <string>

#include "desktop/trash.h"
#include "storage/paths.h"

namespace tickwell {

void move_to_trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const gboolean moved = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (moved) return;
  std::string reason = error != nullptr ? error->message : "the trash refused it";
  if (error != nullptr) g_error_free(error);
  throw std::runtime_error("cannot move " + path_text(path) + " to the trash: " + reason);
}

}  // namespace tickwell
