// The program built to run in place: its source folder, fixed at build time.
#include "storage/source_folder.h"

namespace tickwell {

std::string_view development_source_folder() { return TICKWELL_SOURCE_DIR; }

}  // namespace tickwell
