// The rules a file watch shares on every system.
#include "desktop/file_watch.h"

#include "storage/paths.h"

namespace tickwell {

bool is_watched_name(Platform platform, std::string_view watched, std::string_view reported) {
  return paths_equal(path_style(platform), watched, reported);
}

}  // namespace tickwell
