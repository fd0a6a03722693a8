// The source folder of the test programs, which tests may move: their runs
// are development runs, whose install root (on Windows the checklists
// folder's place) and resource root are the source folder.
#pragma once

#include <string>

#include "storage/source_folder.h"

namespace tickwell {

// development_source_folder() gives `folder` from now on (in the test
// programs only: source_folder_tests.cc).
void set_test_source_folder(std::string folder);

}  // namespace tickwell
