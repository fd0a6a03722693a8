// The test programs: the source folder fixed at build time, unless a test
// moved it (see test_source_folder.h).
#include <mutex>
#include <string>

#include "storage/test_source_folder.h"

namespace tickwell {

namespace {

std::mutex folder_mutex;
std::string& folder() {
  static std::string current = TICKWELL_SOURCE_DIR;
  return current;
}

}  // namespace

void set_test_source_folder(std::string text) {
  const std::lock_guard<std::mutex> lock(folder_mutex);
  folder() = std::move(text);
}

// The view stays valid until the folder is moved again, which tests do
// only between the steps that read it.
std::string_view development_source_folder() {
  const std::lock_guard<std::mutex> lock(folder_mutex);
  return folder();
}

}  // namespace tickwell
