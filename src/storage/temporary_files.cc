// Names of the temporary files of crash-safe writes, and the sweep of the
// ones a killed run left behind.
#include "storage/temporary_files.h"

#include <charconv>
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
constexpr std::size_t OLD_TOKEN_LENGTH = 10;
constexpr std::size_t TAG_LENGTH = 4;
constexpr std::size_t TOKEN_LENGTH = 6;
constexpr std::size_t MAX_ID_DIGITS = 10;
constexpr char TOKEN_CHARS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool is_token(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A process id as temporary_file_name writes it: decimal, no leading zero.
std::optional<ProcessId> parse_id(std::string_view text) {
  if (text.empty() || text.size() > MAX_ID_DIGITS || text[0] == '0') return std::nullopt;
  ProcessId id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

// Whether a writer of `name` may still be making the file: its process runs
// (or is this one), or it is of another scope, where its id says nothing.
bool writer_may_run(const TemporaryFileName& name, const WriterProcesses& processes) {
  if (!name.writer || name.scope != processes.scope) return true;
  return *name.writer == processes.own_id || processes.is_running(*name.writer);
}

}  // namespace

std::string scope_tag(std::string_view scope) {
  // FNV-1a: the same text gives the same tag in every run and on every system.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : scope) hash = (hash ^ c) * 1099511628211ull;
  std::string tag;
  for (std::size_t i = 0; i < TAG_LENGTH; ++i, hash /= 36) tag.push_back(TOKEN_CHARS[hash % 36]);
  return tag;
}

const WriterProcesses& native_writer_processes() {
  static const WriterProcesses processes{current_process_id(), scope_tag(process_id_scope()),
                                         process_is_running};
  return processes;
}

std::string temporary_file_name() {
  static thread_local std::mt19937_64 engine{
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  const WriterProcesses& processes = native_writer_processes();
  std::string name(PREFIX);
  name += std::to_string(processes.own_id);
  name += '-';
  name += processes.scope;
  name += '-';
  for (std::size_t i = 0; i < TOKEN_LENGTH; ++i) name.push_back(TOKEN_CHARS[engine() % 36]);
  name += SUFFIX;
  return name;
}

std::optional<TemporaryFileName> parse_temporary_file_name(std::string_view name) {
  if (!name.starts_with(PREFIX) || !name.ends_with(SUFFIX)) return std::nullopt;
  std::string_view middle = name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size());
  if (is_token(middle, OLD_TOKEN_LENGTH)) return TemporaryFileName{};
  const std::size_t first = middle.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::optional<ProcessId> writer = parse_id(middle.substr(0, first));
  middle.remove_prefix(first + 1);
  if (!writer || middle.size() != TAG_LENGTH + 1 + TOKEN_LENGTH || middle[TAG_LENGTH] != '-' ||
      !is_token(middle.substr(0, TAG_LENGTH), TAG_LENGTH) ||
      !is_token(middle.substr(TAG_LENGTH + 1), TOKEN_LENGTH)) {
    return std::nullopt;
  }
  return TemporaryFileName{writer, std::string(middle.substr(0, TAG_LENGTH))};
}

void remove_leftover_temporary_files(const fs::path& folder, fs::file_time_type now,
                                     const WriterProcesses& processes) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::optional<TemporaryFileName> name =
        parse_temporary_file_name(path_text(it->path().filename()));
    if (!name) continue;
    // Only regular files: a link or a folder of that name is not ours.
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || it->is_symlink(entry_error)) continue;
    if (writer_may_run(*name, processes)) {
      const fs::file_time_type modified = fs::last_write_time(it->path(), entry_error);
      if (entry_error || now - modified < LEFTOVER_TEMPORARY_AGE) continue;
    }
    fs::remove(it->path(), entry_error);  // one that resists stays; the next start tries again
  }
}

void remove_leftover_temporary_files(const fs::path& folder, fs::file_time_type now) {
  static std::mutex mutex;
  static std::set<fs::path> swept;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(resolved_path(folder)).second) return;
  }
  remove_leftover_temporary_files(folder, now, native_writer_processes());
}

}  // namespace tickwell
