// The facts the location rules need, gathered from this process on Windows:
// the profile folder as home, and the running executable's own path.
#include <windows.h>

#include <system_error>

#include "storage/locations.h"
#include "storage/source_folder.h"
#include "storage/windows_text.h"

namespace tickwell {

namespace {

bool is_native_folder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path_from_text(path), ec);
}

// The running executable's path, however long.
fs::path executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

RunMode native_run_mode() {
  const fs::path executable = resolved_path(executable_path());
  const std::string_view source_folder = development_source_folder();
  const std::string source =
      source_folder.empty() ? "" : path_text(resolved_path(path_from_text(source_folder)));
  return decide_run_mode(native_path_style(), path_text(executable), source, is_native_folder);
}

}  // namespace

LocationFacts native_location_facts() {
  LocationFacts facts;
  facts.platform = native_platform();
  facts.home = native_home_lookup();
  // XDG_DATA_HOME means nothing on Windows.
  facts.is_folder = is_native_folder;
  facts.run = native_run_mode();
  return facts;
}

}  // namespace tickwell
