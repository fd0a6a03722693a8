// Names of the temporary files of crash-safe writes, and the sweep of the
// ones a killed run left behind.
#include "storage/temporary_files.h"

#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PREFIX = ".tkwl-";
constexpr std::string_view SUFFIX = ".tmp";
constexpr std::size_t TOKEN_LENGTH = 10;
constexpr char TOKEN_CHARS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool is_token_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string temporary_file_name() {
  static thread_local std::mt19937_64 engine{
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::string name(PREFIX);
  for (std::size_t i = 0; i < TOKEN_LENGTH; ++i) name.push_back(TOKEN_CHARS[engine() % 36]);
  name += SUFFIX;
  return name;
}

bool is_temporary_file_name(std::string_view name) {
  if (name.size() != PREFIX.size() + TOKEN_LENGTH + SUFFIX.size() || !name.starts_with(PREFIX) ||
      !name.ends_with(SUFFIX)) {
    return false;
  }
  for (char c : name.substr(PREFIX.size(), TOKEN_LENGTH)) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

void remove_leftover_temporary_files(const fs::path& folder, fs::file_time_type now) {
  static std::mutex mutex;
  static std::set<fs::path> swept;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(resolved_path(folder)).second) return;
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    if (!is_temporary_file_name(it->path().filename().string())) continue;
    // Only regular files: a link or a folder of that name is not ours.
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || it->is_symlink(entry_error)) continue;
    const fs::file_time_type modified = fs::last_write_time(it->path(), entry_error);
    if (entry_error || now - modified < LEFTOVER_TEMPORARY_AGE) continue;
    fs::remove(it->path(), entry_error);  // one that resists stays; the next start tries again
  }
}

}  // namespace tickwell
