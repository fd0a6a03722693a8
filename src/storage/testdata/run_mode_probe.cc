// Prints how a run sees itself, so that tests can place a copy of this program
// in an install layout and check the run-mode decision from the outside.
#include <iostream>

#include "storage/locations.h"

int main() {
  std::cout << "packaged=" << tickwell::is_packaged_run() << "\n"
            << "ui=" << tickwell::resource_path({"ui"}).string() << "\n"
            << "install=" << tickwell::install_root_dir().string() << "\n";
  return 0;
}
