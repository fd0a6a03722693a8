// Locations of every platform from given facts, the run-mode decision, and
// storage preparation on a real temporary home folder.
#include "storage/locations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "storage/temporary_files.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::ended_process_id;
using testing::file_text;
using testing::HOME_VARIABLE;
using testing::program_output;
using testing::put_file;
using testing::ScopedEnv;
using testing::ScopedSourceFolder;
using testing::TempDir;

// Checks the location rules at three levels. Tables of made-up facts cover all platforms on
// whichever system runs the tests; copies of small probe programs, placed in temporary folders and
// run, show the run mode a real process decides on; and the EnsureStorage fixture points the home
// folder, XDG_DATA_HOME and source folder into a temporary folder before preparing storage there.
// Expected values for the native functions branch on the platform, since Windows keeps checklists
// beside the program and not in the application data.
LocationFacts facts_for(Platform platform, std::optional<std::string> home,
                        std::set<std::string> folders, RunMode run = {},
                        std::optional<std::string> xdg = std::nullopt) {
  LocationFacts facts;
  facts.platform = platform;
  // The lambdas capture by value, because the facts outlive this call's parameters. Apart from the
  // current user only bob has a home folder.
  facts.home = HomeLookup{[home] { return home; },
                          [](std::string_view user) -> std::optional<std::string> {
                            if (user == "bob") return "/home/bob";
                            return std::nullopt;
                          }};
  facts.xdg_data_home = std::move(xdg);
  // Folders match by exact text, so a case must list them in the normalized form the rules
  // produce, with backslashes for Windows.
  facts.is_folder = [folders](const std::string& path) { return folders.count(path) > 0; };
  facts.run = std::move(run);
  return facts;
}

const RunMode WIN_DEV{false, "D:\\src\\tickwell", "D:\\src\\tickwell"};
const RunMode WIN_PACKAGED{true, "C:\\Tickwell\\bin", "C:\\Tickwell\\share\\tickwell"};
const RunMode POSIX_DEV{false, "/src/tickwell", "/src/tickwell"};

// Each row gives the facts and the three folders expected from them, so the fallbacks for
// AppData\Local, Documents and XDG_DATA_HOME are checked together.
TEST(Locations, PerPlatformTable) {
  struct Case {
    const char* name;
    LocationFacts facts;
    const char* app_data;
    const char* checklists;
    // nullptr means that the lookup must throw because there is no home folder.
    const char* legacy_checklists;
  };
  const std::string win_home = "C:\\Users\\me";
  // The two Windows rows mirror each other: the first has AppData\Local but no Documents, so old
  // checklists fall back to the home folder; the second has Documents only, so the application
  // data does. The checklists follow the install root in both.
  const Case cases[] = {
      {"windows with AppData\\Local",
       facts_for(Platform::windows, win_home, {"C:\\Users\\me\\AppData\\Local"}, WIN_DEV),
       "C:\\Users\\me\\AppData\\Local\\Tickwell", "D:\\src\\tickwell\\Tickwells",
       "C:\\Users\\me\\Checklists"},
      {"windows without AppData\\Local, packaged, Documents present",
       facts_for(Platform::windows, win_home, {"C:\\Users\\me\\Documents"}, WIN_PACKAGED),
       "C:\\Users\\me\\Tickwell", "C:\\Tickwell\\bin\\Tickwells",
       "C:\\Users\\me\\Documents\\Checklists"},
      {"macos without Library", facts_for(Platform::macos, "/Users/me", {}, POSIX_DEV, "/ignored"),
       "/Users/me/Library/Application Support/Tickwell",
       "/Users/me/Library/Application Support/Tickwell/Tickwells", "/Users/me/Checklists"},
      {"other, XDG_DATA_HOME unset",
       facts_for(Platform::other, "/home/me", {"/home/me/Documents"}, POSIX_DEV),
       "/home/me/.local/share/Tickwell", "/home/me/.local/share/Tickwell/Tickwells",
       "/home/me/Documents/Checklists"},
      {"other, XDG_DATA_HOME empty", facts_for(Platform::other, "/home/me", {}, POSIX_DEV, ""),
       "/home/me/.local/share/Tickwell", "/home/me/.local/share/Tickwell/Tickwells",
       "/home/me/Checklists"},
      {"other, XDG_DATA_HOME with tilde",
       facts_for(Platform::other, "/home/me", {}, POSIX_DEV, "~/data/"), "/home/me/data/Tickwell",
       "/home/me/data/Tickwell/Tickwells", "/home/me/Checklists"},
      {"other, XDG_DATA_HOME of another user",
       facts_for(Platform::other, "/home/me", {}, POSIX_DEV, "~bob//d"), "/home/bob/d/Tickwell",
       "/home/bob/d/Tickwell/Tickwells", "/home/me/Checklists"},
      {"other, XDG_DATA_HOME absolute without home",
       facts_for(Platform::other, std::nullopt, {}, POSIX_DEV, "/var/x"), "/var/x/Tickwell",
       "/var/x/Tickwell/Tickwells", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.app_data, app_data_dir(c.facts));
    EXPECT_EQ(c.checklists, checklist_documents_dir(c.facts));
    if (c.legacy_checklists != nullptr) {
      EXPECT_EQ(c.legacy_checklists, legacy_checklist_documents_dir(c.facts));
    } else {
      // The same facts gave an application data folder just above: an absolute XDG_DATA_HOME needs
      // no home folder, while the documents folder does.
      EXPECT_THROW(legacy_checklist_documents_dir(c.facts), std::runtime_error);
    }
  }
}

TEST(Locations, FilesInsideApplicationData) {
  const LocationFacts win =
      facts_for(Platform::windows, "C:\\Users\\me", {"C:\\Users\\me\\AppData\\Local"}, WIN_DEV);
  EXPECT_EQ("C:\\Users\\me\\AppData\\Local", local_app_data_dir(win));
  EXPECT_EQ("C:\\Users\\me\\AppData\\Local\\Tickwell\\Profile", profile_dir(win));
  EXPECT_EQ("C:\\Users\\me\\AppData\\Local\\Tickwell\\settings.json", settings_path(win));
  EXPECT_EQ("C:\\Users\\me\\AppData\\Local\\Tickwell\\state.json", legacy_state_path(win));
  // Here Documents is listed as a folder and is chosen; in the facts below it is not, and the home
  // folder itself is returned.
  EXPECT_EQ("C:\\Users\\me\\Documents",
            documents_root_dir(facts_for(Platform::windows, "C:\\Users\\me",
                                         {"C:\\Users\\me\\Documents"}, WIN_DEV)));
  const LocationFacts other = facts_for(Platform::other, "/home/me", {}, POSIX_DEV);
  EXPECT_EQ("/home/me/.local/share/Tickwell/Profile", profile_dir(other));
  EXPECT_EQ("/home/me/.local/share/Tickwell/settings.json", settings_path(other));
  EXPECT_EQ("/home/me", documents_root_dir(other));
}

// What is built on the home folder must throw on every platform, while the install root is read
// straight from the run.
TEST(Locations, WithoutHomeOnlyRunFoldersRemain) {
  for (Platform platform : {Platform::windows, Platform::macos, Platform::other}) {
    SCOPED_TRACE(static_cast<int>(platform));
    // The Windows run serves for the other platforms too, since install_root_dir returns its text
    // unchanged whatever the path style.
    const LocationFacts facts = facts_for(platform, std::nullopt, {}, WIN_PACKAGED);
    EXPECT_THROW(local_app_data_dir(facts), std::runtime_error);
    EXPECT_THROW(settings_path(facts), std::runtime_error);
    EXPECT_THROW(documents_root_dir(facts), std::runtime_error);
    EXPECT_EQ("C:\\Tickwell\\bin", install_root_dir(facts));
  }
  // The current user's home is known here, but the tilde names a user the lookup does not find,
  // and that must not fall back to the current user.
  const LocationFacts unknown_user =
      facts_for(Platform::other, "/home/me", {}, POSIX_DEV, "~nobody/x");
  EXPECT_THROW(app_data_dir(unknown_user), std::runtime_error);
}

// The rows without installed_program need both signs of an installation: a folder named bin and
// the ui folder beside it under share. The second row has share/tickwell without ui, the third has
// ui but runs from build, and both end as development runs.
TEST(RunModeDecision, PackagedOnlyInAnInstallLayout) {
  struct Case {
    PathStyle style;
    const char* executable;
    std::set<std::string> folders;
    RunMode want;
    bool installed_program = false;  // built with no source folder
  };
  const Case cases[] = {
      {PathStyle::posix,
       "/usr/bin/tickwell",
       {"/usr/share/tickwell/ui"},
       {true, "/usr/bin", "/usr/share/tickwell"}},
      {PathStyle::posix, "/usr/bin/tickwell", {"/usr/share/tickwell"}, POSIX_DEV},
      {PathStyle::posix,
       "/src/tickwell/build/tickwell",
       {"/src/tickwell/share/tickwell/ui"},
       POSIX_DEV},
      {PathStyle::windows,
       "C:\\Tickwell\\bin\\tickwell.exe",
       {"C:\\Tickwell\\share\\tickwell\\ui"},
       WIN_PACKAGED},
      {PathStyle::windows, "C:\\Tickwell\\bin\\tickwell.exe", {}, WIN_DEV},
      // The installed program is packaged wherever it lies.
      {PathStyle::posix, "/usr/bin/tickwell", {}, {true, "/usr/bin", "/usr/share/tickwell"}, true},
      {PathStyle::posix,
       "/home/me/apps/tickwell",
       {},
       {true, "/home/me/apps", "/home/me/share/tickwell"},
       true},
      {PathStyle::windows, "C:\\Tickwell\\bin\\tickwell.exe", {}, WIN_PACKAGED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    const auto is_folder = [&](const std::string& p) { return c.folders.count(p) > 0; };
    // The source folder is given with a trailing separator, and for Windows with forward slashes,
    // so the expected D:\src\tickwell also shows that decide_run_mode normalizes it.
    const std::string source = c.installed_program             ? ""
                               : c.style == PathStyle::windows ? "D:/src/tickwell/"
                                                               : "/src/tickwell/";
    const RunMode got = decide_run_mode(c.style, c.executable, source, is_folder);
    EXPECT_EQ(c.want.packaged, got.packaged);
    EXPECT_EQ(c.want.install_root, got.install_root);
    EXPECT_EQ(c.want.resource_root, got.resource_root);
  }
}

TEST(ResourcePath, AppendsComponentsToTheResourceRoot) {
  // The facts hold no home folder, so this also shows that resources are found without one.
  EXPECT_EQ("C:\\Tickwell\\share\\tickwell\\assets\\tickwell.ico",
            resource_path(facts_for(Platform::windows, std::nullopt, {}, WIN_PACKAGED),
                          {"assets", "tickwell.ico"}));
  // The test executable lies in the build folder: a development run.
  EXPECT_FALSE(is_packaged_run());
  // The run mode resolves links in the source folder, so the expected path must be resolved the
  // same way.
  EXPECT_EQ(resolved_path(TICKWELL_SOURCE_DIR) / "ui", resource_path({"ui"}));
  EXPECT_EQ(resolved_path(TICKWELL_SOURCE_DIR), install_root_dir());
}

// The probe copied under the program's name, as the system names programs.
fs::path program_at(const fs::path& folder) {
  return folder / (native_platform() == Platform::windows ? "tickwell.exe" : "tickwell");
}

// One executable is run three times: inside the full layout, through a link, and after the ui
// folder is gone. Only the folders around it change, so the answer cannot come from the build
// alone.
TEST(RunModeDecision, InstalledCopyOfTheProgramIsPackaged) {
  TempDir tmp;
  // The probe prints paths with links resolved. If the temporary folder itself lies behind a link,
  // an unresolved prefix would not match.
  const fs::path prefix = resolved_path(tmp.path()) / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "tickwell" / "ui");
  fs::copy_file(RUN_MODE_PROBE, program_at(prefix / "bin"));
  const std::string packaged = "packaged=1\nui=" + path_text(prefix / "share" / "tickwell" / "ui") +
                               "\ninstall=" + path_text(prefix / "bin") + "\n";
  EXPECT_EQ(packaged, program_output(program_at(prefix / "bin")));
  if (native_platform() != Platform::windows) {
    // Started through a link elsewhere, the program still finds its layout.
    fs::create_symlink(program_at(prefix / "bin"), tmp.path() / "launcher");
    EXPECT_EQ(packaged, program_output(tmp.path() / "launcher"));
  }

  // The program still lies in bin, but without ui the layout no longer counts and the probe must
  // name the source folder.
  fs::remove(prefix / "share" / "tickwell" / "ui");
  const fs::path source = resolved_path(TICKWELL_SOURCE_DIR);
  EXPECT_EQ("packaged=0\nui=" + path_text(source / "ui") + "\ninstall=" + path_text(source) + "\n",
            program_output(program_at(prefix / "bin")));
}

// The copy lies in a plain temporary folder with neither bin nor share around it. It must still
// report itself as packaged and name a ui folder beside its own folder, although nothing was
// created there.
TEST(RunModeDecision, InstalledProgramNeverTurnsToTheSourceFolder) {
  TempDir tmp;
  const fs::path folder = resolved_path(tmp.path());
  fs::copy_file(RUN_MODE_PROBE_INSTALLED, program_at(folder));
  EXPECT_EQ("packaged=1\nui=" + path_text(folder.parent_path() / "share" / "tickwell" / "ui") +
                "\ninstall=" + path_text(folder) + "\n",
            program_output(program_at(folder)));
}

// Storage preparation with its own home folder, XDG_DATA_HOME and (where
// the checklists lie beside the program: Windows) source folder.
class EnsureStorage : public ::testing::Test {
 protected:
  // The body runs after all the members below are set up, so home_ and windows_ can be used here.
  // The folder must exist before a test asks for locations, or the rules fall back to the home
  // folder.
  EnsureStorage() {
    // Windows keeps the application data in AppData\Local when the home folder has one.
    if (windows_) fs::create_directories(home_ / "AppData" / "Local");
  }
  // Members are set up in the order they stand: windows_ and tmp_ come first because later ones
  // are built from them, and tmp_ is destroyed after the scoped settings that point into it.
  const bool windows_ = native_platform() == Platform::windows;
  TempDir tmp_;
  fs::path home_ = tmp_.path() / "home";
  ScopedEnv home_env_{HOME_VARIABLE, path_text(home_)};
  ScopedEnv xdg_{"XDG_DATA_HOME", path_text(tmp_.path() / "data")};
  // In a development run the source folder is the install root, so on Windows this keeps the
  // checklists out of the real source tree.
  ScopedSourceFolder source_{tmp_.path() / "source"};
  fs::path app_ =
      windows_ ? home_ / "AppData" / "Local" / "Tickwell" : tmp_.path() / "data" / "Tickwell";
  // The Windows path is resolved because the run mode resolves the source folder; the application
  // data path is never resolved, so app_ stays as composed.
  fs::path checklists_ =
      windows_ ? resolved_path(tmp_.path() / "source") / "Tickwells" : app_ / "Tickwells";
};

// Changes the surroundings between calls and expects the next call to follow, which would fail if
// a location were remembered.
TEST_F(EnsureStorage, NativeLocationsFollowTheEnvironment) {
  EXPECT_EQ(app_, app_data_dir());
  EXPECT_EQ(checklists_, checklist_documents_dir());
  EXPECT_EQ(app_ / "settings.json", settings_path());
  EXPECT_EQ(home_ / "Checklists", legacy_checklist_documents_dir());
  if (windows_) {
    // With AppData gone, the home folder itself takes the place of AppData\Local.
    fs::remove_all(home_ / "AppData");
    EXPECT_EQ(home_ / "Tickwell", app_data_dir());
  } else {
    // An empty variable counts as unset, which leads to .local/share below the home folder.
    ScopedEnv empty{"XDG_DATA_HOME", ""};
    EXPECT_EQ(home_ / ".local" / "share" / "Tickwell", app_data_dir());
  }
}

// Both folders are removed before each pass, so the pass with reset also shows that resetting
// storage that does not exist yet works.
TEST_F(EnsureStorage, CreatesFoldersWithAndWithoutReset) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    fs::remove_all(app_);
    fs::remove_all(checklists_);
    ensure_storage(reset);
    EXPECT_TRUE(fs::is_directory(app_ / "Profile"));
    EXPECT_TRUE(fs::is_directory(checklists_));
    // The old checklists folder is only looked up; preparing storage must not create it.
    EXPECT_FALSE(fs::exists(home_ / "Checklists"));
  }
  // A start without reset has to leave existing settings as they are.
  put_file(app_ / "settings.json", "{}");
  ensure_storage(false);
  EXPECT_EQ("{}", file_text(app_ / "settings.json"));
}

// Fills the application data with files to lose, files to keep and links leading out, then resets
// once and compares what is left by name and by content.
TEST_F(EnsureStorage, ResetKeepsChecklistsTheirVersionsAndNeverLeavesTheFolder) {
  const fs::path outside = tmp_.path() / "outside";
  put_file(outside / "precious.txt", "keep me");
  put_file(app_ / "settings.json", "{}");
  put_file(app_ / "state.json", "{}");
  put_file(app_ / "state.legacy.json", "{}");
  put_file(app_ / "Profile" / "Cache" / "deep" / "blob", "cache");
  put_file(checklists_ / "Groceries.tkwl", "{\"name\": \"Groceries\"}");
  put_file(checklists_ / "sub" / "x.tkwl", "x");
  put_file(app_ / "History" / "1700000000000" / "1700000000001.tkwl", "version");
  put_file(app_ / "Merged copies" / "Groceries.sync-conflict.tkwl", "copy");
  // Windows lets only a privileged user make links.
  if (!windows_) {
    // The links stand both directly in the folder and deep inside Profile, and one points at a
    // file, so removal is tried at the top level and while descending. In each case the link has
    // to go and its target has to stay.
    fs::create_directory_symlink(outside, app_ / "link-to-outside");
    fs::create_directory_symlink(outside, app_ / "Profile" / "Cache" / "nested-link");
    fs::create_symlink(outside / "precious.txt", app_ / "file-link");
  }

  ensure_storage(true);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(app_)) {
    left.push_back(path_text(entry.path().filename()));
  }
  // A directory iterator gives entries in no particular order, so the names are sorted before
  // comparing.
  std::sort(left.begin(), left.end());
  // Profile is not kept by the reset but created again after it, which is why it is listed here
  // and has to be empty below.
  std::vector<std::string> kept = {"History", "Merged copies", "Profile"};
  // Elsewhere than on Windows the checklists lie in the folder reset.
  if (!windows_) kept.push_back("Tickwells");
  EXPECT_EQ(kept, left);
  EXPECT_EQ("version", file_text(app_ / "History" / "1700000000000" / "1700000000001.tkwl"));
  EXPECT_EQ("copy", file_text(app_ / "Merged copies" / "Groceries.sync-conflict.tkwl"));
  EXPECT_TRUE(fs::is_empty(app_ / "Profile"));
  EXPECT_EQ("{\"name\": \"Groceries\"}", file_text(checklists_ / "Groceries.tkwl"));
  EXPECT_EQ("x", file_text(checklists_ / "sub" / "x.tkwl"));
  EXPECT_EQ("keep me", file_text(outside / "precious.txt"));
}

// A run killed while writing left temporary files: the next start removes
// those whose writer is gone, though it may write nothing there.
TEST_F(EnsureStorage, RemovesTemporaryFilesOfEndedWriters) {
  const std::string scope = scope_tag(process_id_scope());
  // A leftover with the id of a process that has ended, next to the scope tag of this one.
  const std::string dead =
      ".tkwl-" + std::to_string(ended_process_id()) + "-" + scope + "-aaaaaa.tmp";
  // This name belongs to the running test process, so its file must survive in all three folders.
  const std::string own = temporary_file_name();
  // The first two folders are the ones ensure_storage cleans; the third is the control, where even
  // the leftover of an ended writer has to stay.
  const fs::path folders[] = {app_, checklists_, home_ / "Checklists"};
  for (const fs::path& folder : folders) {
    put_file(folder / dead, "partial");
    put_file(folder / own, "partial");
  }
  ensure_storage(false);
  EXPECT_FALSE(fs::exists(app_ / dead));
  EXPECT_FALSE(fs::exists(checklists_ / dead));
  // Not a folder the program writes in.
  EXPECT_TRUE(fs::exists(home_ / "Checklists" / dead));
  for (const fs::path& folder : folders) EXPECT_TRUE(fs::exists(folder / own)) << folder;
}

// A file standing where a folder belongs must stop the start with an error and must not be removed
// to make room.
TEST_F(EnsureStorage, FileInPlaceOfAFolderFailsNamingIt) {
  put_file(checklists_, "not a folder");
  // With reset the file survives too: below the application data its name is on the list of
  // entries to keep, and on Windows it lies outside that folder.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    try {
      ensure_storage(reset);
      ADD_FAILURE() << "expected a failure";
    } catch (const std::runtime_error& e) {
      // The message must hold the path, so that the user can see which folder is blocked.
      EXPECT_NE(std::string::npos, std::string(e.what()).find(path_text(checklists_))) << e.what();
    }
    EXPECT_EQ("not a folder", file_text(checklists_));
  }
  // The application data folder itself blocked by a file.
  fs::remove_all(app_);
  // Now the Profile folder cannot be created, because its parent is a file.
  put_file(app_, "blocker");
  EXPECT_THROW(ensure_storage(false), std::runtime_error);
}

}  // namespace
}  // namespace tickwell
