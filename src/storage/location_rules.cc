// Where each location lies on each platform, worked out from the facts given.
#include <stdexcept>

#include "storage/locations.h"

namespace tickwell {

namespace {

// Works out each location as plain text from a LocationFacts alone, so the rules of one platform
// can be run on another. The chain starts at local_app_data_dir; app_data_dir adds the program's
// folder to it, and the profile, settings and state paths build on that. The install and resource
// roots come from the RunMode in the facts, which decide_run_mode has to fill in beforehand. The
// disk is seen only through the is_folder callback.
PathStyle style_of(const LocationFacts& facts) { return path_style(facts.platform); }

// The result is normalized as a whole, so base may carry a trailing separator or, on Windows,
// forward slashes.
std::string join(PathStyle style, std::string_view base,
                 std::initializer_list<std::string_view> names) {
  std::string out(base);
  for (std::string_view name : names) {
    out.push_back(style == PathStyle::windows ? '\\' : '/');
    out.append(name);
  }
  return normalize_path_text(style, out);
}

std::string home_of(const LocationFacts& facts) {
  std::optional<std::string> home =
      facts.home.current_home ? facts.home.current_home() : std::nullopt;
  // An empty home counts as missing; normalized, it would become "." and put the storage in the
  // current folder.
  if (!home || home->empty()) {
    throw std::runtime_error("cannot find the home folder of the current user");
  }
  return normalize_path_text(style_of(facts), *home);
}

// Without a callback no folder is found, so callers take their fallback instead of calling an
// empty function.
bool is_folder(const LocationFacts& facts, const std::string& path) {
  return facts.is_folder && facts.is_folder(path);
}

}  // namespace

RunMode decide_run_mode(PathStyle style, std::string_view executable, std::string_view source_dir,
                        const std::function<bool(const std::string&)>& is_folder) {
  const std::string exe_folder = parent_path_text(style, executable);
  // For /usr/bin/tickwell this gives exe_folder /usr/bin, prefix /usr and resources
  // /usr/share/tickwell.
  const std::string prefix = parent_path_text(style, exe_folder);
  const std::string resources = join(style, prefix, {"share", "tickwell"});
  if (source_dir.empty()) return RunMode{true, exe_folder, resources};
  // A relative bin/tickwell has an empty prefix, from which join would make the rooted path
  // /share/tickwell.
  if (file_name_text(style, exe_folder) == "bin" && !prefix.empty()) {
    if (is_folder && is_folder(join(style, resources, {"ui"}))) {
      return RunMode{true, exe_folder, resources};
    }
  }
  const std::string source = normalize_path_text(style, source_dir);
  return RunMode{false, source, source};
}

std::string local_app_data_dir(const LocationFacts& facts) {
  const PathStyle style = style_of(facts);
  switch (facts.platform) {
    case Platform::windows: {
      const std::string home = home_of(facts);
      const std::string local = join(style, home, {"AppData", "Local"});
      return is_folder(facts, local) ? local : home;
    }
    case Platform::macos:
      return join(style, home_of(facts), {"Library", "Application Support"});
    case Platform::other:
      break;
  }
  // Reached on Platform::other only. An absolute value needs no home folder, so /var/x works even
  // when none is known.
  if (facts.xdg_data_home && !facts.xdg_data_home->empty()) {
    const std::string value = normalize_path_text(style, *facts.xdg_data_home);
    std::optional<std::string> expanded = expand_home_text(style, value, facts.home);
    if (!expanded) {
      throw std::runtime_error("cannot expand XDG_DATA_HOME " + *facts.xdg_data_home +
                               ": no home folder found for it");
    }
    // The home folder put in for the tilde comes as the lookup gave it, so the text is normalized
    // again: ~/data/ becomes ~/data, then /home/me/data.
    return normalize_path_text(style, *expanded);
  }
  return join(style, home_of(facts), {".local", "share"});
}

std::string app_data_dir(const LocationFacts& facts) {
  return join(style_of(facts), local_app_data_dir(facts), {APP_NAME});
}

std::string profile_dir(const LocationFacts& facts) {
  return join(style_of(facts), app_data_dir(facts), {"Profile"});
}

std::string settings_path(const LocationFacts& facts) {
  return join(style_of(facts), app_data_dir(facts), {"settings.json"});
}

std::string legacy_state_path(const LocationFacts& facts) {
  return join(style_of(facts), app_data_dir(facts), {"state.json"});
}

std::string install_root_dir(const LocationFacts& facts) { return facts.run.install_root; }

// On Windows this works without a home folder, because the base comes from the run.
std::string checklist_documents_dir(const LocationFacts& facts) {
  // Windows keeps checklists with the installation (portable storage).
  const std::string base =
      facts.platform == Platform::windows ? install_root_dir(facts) : app_data_dir(facts);
  return join(style_of(facts), base, {CHECKLIST_FOLDER_NAME});
}

std::string documents_root_dir(const LocationFacts& facts) {
  const std::string home = home_of(facts);
  const std::string documents = join(style_of(facts), home, {"Documents"});
  return is_folder(facts, documents) ? documents : home;
}

std::string legacy_checklist_documents_dir(const LocationFacts& facts) {
  return join(style_of(facts), documents_root_dir(facts), {LEGACY_CHECKLIST_FOLDER_NAME});
}

std::string resource_path(const LocationFacts& facts,
                          std::initializer_list<std::string_view> components) {
  return join(style_of(facts), facts.run.resource_root, components);
}

}  // namespace tickwell
