// Prints how a run sees itself, so that tests can place a copy of this program
// in an install layout and check the run-mode decision from the outside.
#include <iostream>

#include "storage/locations.h"

int main() {
  std::cout << "packaged=" << tickwell::is_packaged_run() << "\n"
            << "ui=" << tickwell::path_text(tickwell::resource_path({"ui"})) << "\n"
            << "install=" << tickwell::path_text(tickwell::install_root_dir()) << "\n";
  return 0;
}
