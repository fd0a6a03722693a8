// The installed program: no source folder, so every run is a packaged run.
#include "storage/source_folder.h"

namespace tickwell {

std::string_view development_source_folder() { return {}; }

}  // namespace tickwell
