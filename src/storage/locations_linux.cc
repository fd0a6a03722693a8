// The facts the location rules need, gathered from this process on Linux.
#include <cstdlib>
#include <system_error>

#include "storage/locations.h"
#include "storage/source_folder.h"

namespace tickwell {

namespace {

// Gathers the platform, home lookup, XDG_DATA_HOME and run mode into the facts at each call. A
// folder test that ends in an error counts as no folder.
bool is_native_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

RunMode native_run_mode() {
  // The link is resolved to the real executable, so a start through a link elsewhere still finds
  // the layout around the program.
  const fs::path executable = resolved_path("/proc/self/exe");
  const std::string_view source_folder = development_source_folder();
  const std::string source = source_folder.empty() ? "" : path_text(resolved_path(source_folder));
  return decide_run_mode(native_path_style(), path_text(executable), source, is_native_folder);
}

}  // namespace

LocationFacts native_location_facts() {
  LocationFacts facts;
  facts.platform = native_platform();
  facts.home = native_home_lookup();
  // An empty value is passed on as it is; the rules treat it like an unset one.
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) facts.xdg_data_home = std::string(xdg);
  facts.is_folder = is_native_folder;
  facts.run = native_run_mode();
  return facts;
}

}  // namespace tickwell
