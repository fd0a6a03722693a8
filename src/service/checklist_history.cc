// The versions of each checklist in the data folder: recording, thinning
// out, listing with their changes, and reading one back.
#include "service/checklist_history.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "records/clock.h"
#include "service/checklist_files.h"
#include "service/document_sync.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// The time of a version file's name ("1700000000000.tkwl"); nullopt for any
// other name (the crash-safe writer's temporary files among them).
std::optional<std::int64_t> version_time(const std::string& name) {
  const std::string_view ending = ".tkwl";
  // The name must be longer than the ending, so `digits` holds at least one character and front()
  // below is valid; a bare ".tkwl" is refused here.
  if (name.size() <= ending.size() || !name.ends_with(ending)) return std::nullopt;
  const std::string_view digits(name.data(), name.size() - ending.size());
  std::int64_t time = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // from_chars stops at the first character that is no digit and takes a leading minus, so both
  // are checked: "12x.tkwl" parses as 12 but ends early. A number too large for 64 bits sets
  // `error`.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-') {
    return std::nullopt;
  }
  return time;
}

struct VersionFile {
  fs::path path;
  std::int64_t time = 0;
};

// The version files of `folder`, newest first. A missing folder holds none.
std::vector<VersionFile> version_files(const fs::path& folder) {
  std::vector<VersionFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (std::optional<std::int64_t> time = version_time(path_text(it->path().filename()))) {
      files.push_back({it->path(), *time});
    }
  }
  // record() takes the front as the newest version and find_all() looks for older ones further
  // back, so both rest on this order.
  std::sort(files.begin(), files.end(),
            [](const VersionFile& a, const VersionFile& b) { return a.time > b.time; });
  return files;
}

std::optional<Document> read_checklist(const fs::path& path) {
  const std::optional<std::string> bytes = read_file_bytes(path);
  return bytes ? parse_document_text(*bytes) : std::nullopt;
}

int count_tasks(const std::vector<Task>& tasks) {
  int count = 0;
  for (const Task& task : tasks) count += 1 + count_tasks(task.children);
  return count;
}

// Cut to the milliseconds that version names use, so copies and versions can be sorted together;
// an unreadable time gives 0.
std::int64_t modified_ms(const fs::path& path) { return modification_time_ns(path) / 1'000'000; }

// An entry of list(), with where it comes from and what it holds.
struct Found {
  HistoryEntry entry;
  fs::path file;
  std::optional<Document> document;
};

Found found(std::string kind, const fs::path& file, std::int64_t time,
            std::optional<Document> document) {
  Found f;
  // Each kind is gathered from one folder, so kind and file name together identify an entry. Built
  // before `kind` is moved from below.
  f.entry.id = kind + "/" + path_text(file.filename());
  f.entry.time = time;
  f.entry.kind = std::move(kind);
  f.entry.readable = document.has_value();
  if (document) {
    f.entry.name = document->name;
    f.entry.tasks = count_tasks(document->tasks);
  }
  f.file = file;
  f.document = std::move(document);
  return f;
}

// Whether `name` is one DocumentSync gives an unreadable copy of `file_name`:
// NAME.unreadable, NAME.unreadable-2, ...
bool is_unreadable_copy_of(const std::string& name, const std::string& file_name) {
  const std::string base = file_name + ".unreadable";
  if (!name.starts_with(base)) return false;
  const std::string_view rest = std::string_view(name).substr(base.size());
  if (rest.empty()) return true;
  return rest.size() >= 2 && rest.front() == '-' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Serves both list() and version(), so an id is looked up among entries gathered the same way as
// those shown.
std::vector<Found> find_all(const fs::path& history_folder, const fs::path& merged_folder,
                            const fs::path& path, const Document& current) {
  std::vector<Found> all;
  for (const VersionFile& file : version_files(history_folder)) {
    all.push_back(found("version", file.path, file.time, read_checklist(file.path)));
  }
  // Each version's changes are those from the next older readable version.
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i].document) continue;
    // `all` holds just the versions here, newest first, so a higher index is older. This must run
    // before the copies are added, or one could be taken for a previous version. With the middle
    // one of three unreadable, the first is compared with the third.
    for (size_t older = i + 1; older < all.size(); ++older) {
      if (!all[older].document) continue;
      all[i].entry.changes = checklist_changes(all[older].document->tasks, all[i].document->tasks);
      break;
    }
  }
  for (const fs::path& file : list_checklist_files(merged_folder)) {
    std::optional<Document> copy = read_checklist(file);
    if (copy && copy->created_at == current.created_at) {
      all.push_back(found("conflict copy", file, modified_ms(file), std::move(copy)));
    }
  }
  const std::string file_name = path_text(path.filename());
  std::error_code ec;
  fs::path beside = path.parent_path();
  // A bare file name has an empty parent, which cannot be listed; "." names the same folder.
  if (beside.empty()) beside = ".";
  for (fs::directory_iterator it(beside, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_unreadable_copy_of(path_text(it->path().filename()), file_name)) continue;
    all.push_back(
        found("unreadable copy", it->path(), modified_ms(it->path()), read_checklist(it->path())));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Found& a, const Found& b) { return a.entry.time > b.entry.time; });
  return all;
}

}  // namespace

std::vector<bool> versions_to_keep(const std::vector<StoredVersion>& versions, std::int64_t now,
                                   std::uint64_t size_limit) {
  auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
  // The newest time in each clock hour and each day.
  std::map<std::int64_t, std::int64_t> newest_in_hour;
  std::map<std::int64_t, std::int64_t> newest_in_day;
  // Versions of every age count towards their hour and day, the youngest too: with 9:29 and 9:45
  // seen at 10:30, 9:45 is the newest of its hour and is kept for its age, so 9:29 goes.
  for (const StoredVersion& v : versions) {
    std::int64_t& hour = newest_in_hour[floor_div(v.time, HISTORY_HOUR_MS)];
    hour = std::max(hour, v.time);
    std::int64_t& day = newest_in_day[floor_div(v.time, HISTORY_DAY_MS)];
    day = std::max(day, v.time);
  }
  std::vector<bool> keep(versions.size(), false);
  for (size_t i = 0; i < versions.size(); ++i) {
    const std::int64_t time = versions[i].time;
    // A time in the future gives a negative age and falls in the first branch. From
    // HISTORY_KEPT_MS on no branch applies and the flag stays false.
    const std::int64_t age = now - time;
    if (age < HISTORY_HOUR_MS) {
      keep[i] = true;
    } else if (age < HISTORY_DAY_MS) {
      keep[i] = newest_in_hour[floor_div(time, HISTORY_HOUR_MS)] == time;
    } else if (age < HISTORY_KEPT_MS) {
      keep[i] = newest_in_day[floor_div(time, HISTORY_DAY_MS)] == time;
    }
  }
  // Newest first, as far as the size limit allows.
  std::vector<size_t> order;
  for (size_t i = 0; i < versions.size(); ++i) {
    if (keep[i]) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return versions[a].time > versions[b].time; });
  std::uint64_t total = 0;
  for (size_t n = 0; n < order.size(); ++n) {
    total += versions[order[n]].size;
    // With sizes 40, 40, 20 and 10 and a limit of 100, the total reaches 100, which still fits,
    // then 110, so the fourth goes, and whatever is older goes with it. `n > 0` spares the newest
    // whatever its size.
    if (n > 0 && total > size_limit) {
      for (size_t rest = n; rest < order.size(); ++rest) keep[order[rest]] = false;
      break;
    }
  }
  return keep;
}

Json history_entry_to_json(const HistoryEntry& entry) {
  Json json = Json::object();
  json["id"] = entry.id;
  json["time"] = entry.time;
  json["kind"] = entry.kind;
  json["name"] = entry.name;
  json["tasks"] = entry.tasks;
  json["readable"] = entry.readable;
  if (entry.changes) {
    json["added"] = entry.changes->added;
    json["removed"] = entry.changes->removed;
    json["changed"] = entry.changes->changed;
    json["rearranged"] = entry.changes->rearranged;
  }
  return json;
}

ChecklistHistory::ChecklistHistory(Clock clock, std::function<fs::path()> data_folder)
    : clock_(clock ? std::move(clock) : Clock(now_ms)),
      data_folder_(data_folder ? std::move(data_folder)
                               : std::function<fs::path()>([] { return app_data_dir(); })) {}

// Although const, and reached from list() and version() as well as record(), this can create the
// history root and write a mark file. Answers are remembered per path and creation time, and later
// calls do not look at the marks again.
fs::path ChecklistHistory::folder_for(const fs::path& path, std::int64_t created_at) const {
  const std::string file = path_text(path);
  auto known = folders_.find({file, created_at});
  if (known != folders_.end()) return known->second;
  const fs::path root = data_folder_() / HISTORY_FOLDER_NAME;
  // Enough for every copy anyone makes; the last is shared beyond that.
  constexpr int MOST_FOLDERS = 100;
  fs::path folder;
  for (int n = 1; n <= MOST_FOLDERS; ++n) {
    const std::string name = std::to_string(created_at) + (n == 1 ? "" : "-" + std::to_string(n));
    folder = root / name;
    const fs::path mark = root / (name + ".checklist");
    const std::optional<std::string> owner = read_file_bytes(mark);
    if (owner && (*owner == file || same_file(path_from_text(*owner), path))) break;
    // Another file that still exists owns this folder, so the next number is tried: a copy moves
    // on from "1700000000000" to "1700000000000-2". With no mark, an owner that is gone, or the
    // last number reached, the folder is claimed below.
    if (owner && path_exists(path_from_text(*owner)) && n < MOST_FOLDERS) continue;
    fs::create_directories(root);
    write_file_atomically(mark, file);
    break;
  }
  // Reached only when the mark was found or written; a throw above leaves nothing remembered, so
  // the next call tries again.
  folders_[{file, created_at}] = folder;
  return folder;
}

void ChecklistHistory::held(std::shared_ptr<const Document> document) {
  held_ = std::move(document);
}

void ChecklistHistory::record(const fs::path& path,
                              const std::shared_ptr<const Document>& document) {
  record(path, document, clock_());
}

void ChecklistHistory::record(const fs::path& path, const std::shared_ptr<const Document>& document,
                              std::int64_t now) {
  if (!document) return;
  try {
    const fs::path folder = folder_for(path, document->created_at);
    if (!newest_ || newest_->folder != folder) {
      // The first save of this checklist in this run.
      newest_ = Newest{folder, nullptr, std::nullopt, 0};
      const std::vector<VersionFile> files = version_files(folder);
      if (!files.empty()) {
        // An unreadable newest file leaves both `document` and `file` unset, so it is neither
        // compared with nor replaced.
        if (std::optional<Document> read = read_checklist(files.front().path)) {
          newest_->document = std::make_shared<const Document>(std::move(*read));
          newest_->file = files.front().path;
        }
      }
      // Comparing pointers tells whether held_ is already the document being saved, in which case
      // it says nothing of the state before. The creation time keeps another checklist's content
      // out of this folder.
      if (held_ && held_ != document && held_->created_at == document->created_at &&
          !(newest_->document && same_checklist(*held_, *newest_->document))) {
        // One millisecond earlier puts it just below a version stamped `now`. kept_apart leaves
        // run_start at 0, so the write below cannot replace it.
        write_version(*newest_, held_, now - 1, Write::kept_apart);
      }
    }
    // Comes after the held document is kept, since that may have become the newest version and
    // equal this one.
    if (newest_->document && same_checklist(*document, *newest_->document)) return;
    // The minute counts from the run's first save, as replacing does not move run_start: after a
    // start at 0 s, saves at 30 s and 59 s may replace, one at 60 s starts a new run.
    bool replace = newest_->run_start != 0 && now - newest_->run_start < HISTORY_RUN_MS &&
                   newest_->document != nullptr;
    if (replace) {
      const ChecklistChanges changes = checklist_changes(newest_->document->tasks, document->tasks);
      replace = changes.added == 0 && changes.removed == 0;
    }
    write_version(*newest_, document, now, replace ? Write::replacing : Write::starting_run);
    thin_out(folder, now);
  } catch (const std::exception&) {
    // The save succeeded; a version that cannot be kept is only missing. The
    // next save starts over from what the folder holds.
    newest_.reset();
  }
}

void ChecklistHistory::write_version(Newest& newest,
                                     const std::shared_ptr<const Document>& document,
                                     std::int64_t time, Write how) {
  const fs::path file = newest.folder / (std::to_string(time) + ".tkwl");
  write_file_atomically(file, format_document(*document));
  // The new file is written before the old one is removed, so a stop in between leaves an extra
  // version, not a gap. Two saves in the same millisecond share a name, and removing it would
  // delete what was just written.
  if (how == Write::replacing && newest.file && *newest.file != file) {
    std::error_code ec;
    fs::remove(*newest.file, ec);  // a version left over is only one more to thin out
  }
  if (how == Write::starting_run) newest.run_start = time;
  if (how == Write::kept_apart) newest.run_start = 0;
  newest.document = document;
  newest.file = file;
}

void ChecklistHistory::thin_out(const fs::path& folder, std::int64_t now) const {
  std::vector<VersionFile> files = version_files(folder);
  std::vector<StoredVersion> stored;
  for (const VersionFile& file : files) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file.path, ec);
    // A size that cannot be read counts as 0, leaving the version to the age rules.
    stored.push_back({file.time, ec ? 0 : static_cast<std::uint64_t>(size)});
  }
  const std::vector<bool> keep = versions_to_keep(stored, now);
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    if (!keep[i]) fs::remove(files[i].path, ec);  // one that stays is thinned out next time
  }
}

std::vector<HistoryEntry> ChecklistHistory::list(const fs::path& path,
                                                 const Document& current) const {
  std::vector<HistoryEntry> entries;
  try {
    for (Found& f : find_all(folder_for(path, current.created_at),
                             data_folder_() / MERGED_COPIES_FOLDER_NAME, path, current)) {
      entries.push_back(std::move(f.entry));
    }
  } catch (const std::exception&) {
    // No data folder (no home folder): no history to show.
  }
  return entries;
}

Document ChecklistHistory::version(const fs::path& path, const Document& current,
                                   std::string_view id) const {
  for (Found& f : find_all(folder_for(path, current.created_at),
                           data_folder_() / MERGED_COPIES_FOLDER_NAME, path, current)) {
    // The id is compared with those of entries found just now and no path is built from it, so
    // "version/../../settings.json" matches nothing and ends in the throw after the loop.
    if (f.entry.id != id) continue;
    if (!f.document) {
      throw std::runtime_error("cannot restore " + path_text(f.file) +
                               ": it cannot be read as a checklist");
    }
    return std::move(*f.document);
  }
  throw std::runtime_error("no version " + std::string(id) + " of " + path_text(path) +
                           " is kept any more");
}

}  // namespace tickwell
