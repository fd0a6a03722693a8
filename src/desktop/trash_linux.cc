// The freedesktop trash through GIO, so that the file manager shows the file
// in its trash and can put it back (Trash/files with its Trash/info record).
// Listing and restoring read the same records of the user's home trash,
// which is where GIO puts a file of the home file system: each info record
// names the original path and the deletion time.
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "desktop/trash.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

fs::path home_trash() { return fs::path(g_get_user_data_dir()) / "Trash"; }

// The original path and deletion time of the info record at `info`; nullopt
// when it cannot be read as one.
std::optional<TrashedFile> read_trash_info(const fs::path& info, const std::string& id) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(keys.get(), info.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  gchar* escaped = g_key_file_get_string(keys.get(), "Trash Info", "Path", nullptr);
  if (escaped == nullptr) return std::nullopt;
  gchar* unescaped = g_uri_unescape_string(escaped, nullptr);
  g_free(escaped);
  if (unescaped == nullptr) return std::nullopt;
  TrashedFile file{id, fs::path(unescaped), 0};
  g_free(unescaped);
  // Relative paths are relative to the trash's top folder: the home trash
  // holds absolute ones.
  if (!file.original.is_absolute()) return std::nullopt;
  if (gchar* date = g_key_file_get_string(keys.get(), "Trash Info", "DeletionDate", nullptr)) {
    GTimeZone* local = g_time_zone_new_local();
    if (GDateTime* when = g_date_time_new_from_iso8601(date, local)) {
      file.deleted_at_ms = g_date_time_to_unix(when) * 1000;
      g_date_time_unref(when);
    }
    g_time_zone_unref(local);
    g_free(date);
  }
  return file;
}

}  // namespace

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

std::vector<TrashedFile> list_trash() {
  std::vector<TrashedFile> files;
  const fs::path trash = home_trash();
  std::error_code ec;
  for (fs::directory_iterator it(trash / "files", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string id = path_text(it->path().filename());
    if (auto file = read_trash_info(trash / "info" / (id + ".trashinfo"), id)) {
      files.push_back(std::move(*file));
    }
  }
  return files;
}

void restore_from_trash(const TrashedFile& wanted) {
  const fs::path trash = home_trash();
  const std::string failed = "cannot restore " + path_text(wanted.original) + " from the trash: ";
  const fs::path in_trash = trash / "files" / path_from_text(wanted.id);
  const fs::path info = trash / "info" / path_from_text(wanted.id + ".trashinfo");
  const std::optional<TrashedFile> recorded = read_trash_info(info, wanted.id);
  if (!recorded || recorded->original != wanted.original || !path_exists(in_trash)) {
    throw std::runtime_error(failed + "it is no longer in the trash");
  }
  GFile* from = g_file_new_for_path(in_trash.c_str());
  GFile* to = g_file_new_for_path(wanted.original.c_str());
  GError* error = nullptr;
  // Without G_FILE_COPY_OVERWRITE: a file made at that place since stays.
  const gboolean moved =
      g_file_move(from, to, G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr, &error);
  g_object_unref(from);
  g_object_unref(to);
  if (!moved) {
    std::string reason = error != nullptr ? error->message : "the move failed";
    if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS)) {
      reason = "a file is already there";
    }
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error(failed + reason);
  }
  std::error_code ec;
  fs::remove(info, ec);  // a record left behind names nothing: list_trash skips it
}

}  // namespace tickwell
