// The checklists within the user's reach, summarised for the page's switcher
// and searched for task texts, with each file read again only when it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/checklist.h"
#include "records/record_file.h"
#include "records/task_tokens.h"

namespace tickwell {

struct ChecklistSummary {
  std::filesystem::path path;
  std::string name;             // the file's stem, the name the checklist opens with
  std::int64_t updated_at = 0;  // epoch ms; the file's modification time when unreadable
  std::int64_t tasks = 0;       // over the whole tree
  std::int64_t done = 0;
  bool unreadable = false;
  bool current = false;  // set by the caller: the checklist open in the window
};

struct TaskMatch {
  std::filesystem::path path;
  std::string name;
  std::string id;
  std::string text;
};

// An open task with a valid due day, for the agenda.
struct DatedTask {
  std::filesystem::path path;
  std::string checklist_name;
  std::string id;
  std::string text;
  std::string due;                   // as written: "2026-12-20" or "2026-12-20T09:30"
  std::vector<std::string> parents;  // the texts of its parents, from the top
};

// The most matches a search returns.
inline constexpr std::size_t MAX_SEARCH_MATCHES = 500;

class ChecklistLibrary {
 public:
  // The summaries of the checklist files `paths`, newest update first (equal
  // times keep the order of `paths`). A file that is gone is left out; one
  // that cannot be read or is not a checklist is kept as unreadable. A file is
  // read only when its size or modification time differs from the last read;
  // files not in `paths` are forgotten. With `for_search`, a file read keeps
  // its task texts for `search`, which then need not read it again. Never fails.
  std::vector<ChecklistSummary> summarize(const std::vector<std::filesystem::path>& paths,
                                          bool for_search = false);

  // The tasks of the readable checklists of `checklists` (as `summarize`
  // gave them) that match the filter query `query` (filter_query.h: words,
  // phrases, tags, days, in any case and accents) on the local day `today`,
  // in the order of `checklists` and then in tree order, at most `limit`. A
  // query of spaces only matches nothing. Reads a file again when it changed
  // since `summarize`. Never fails.
  std::vector<TaskMatch> search(const std::vector<ChecklistSummary>& checklists,
                                std::string_view query, Day today,
                                std::size_t limit = MAX_SEARCH_MATCHES);

  // The open tasks (completion.h) with a valid due day (task_tokens.h) of the
  // readable checklists of `checklists`, sorted by due day and time (a day
  // without a time first), then in the order of `checklists` and the tree.
  // Kept with each file's summary: a file is read again only when it
  // changed. Never fails.
  std::vector<DatedTask> dated_tasks(const std::vector<ChecklistSummary>& checklists);

 private:
  // Every task's id and text, in tree order, and its folded text (fold_loose)
  // where that is more than the text with ASCII letters in lower case, back to
  // back in one string: about a fifth of the memory of three strings a task.
  struct SearchTexts {
    struct Item {
      std::uint32_t id, text, folded, end;  // offsets in `bytes`; folded == end: none
      bool done = false;                    // by the completion rule
    };
    std::string bytes;
    std::vector<Item> items;
  };
  struct Stamp {
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp stamp;
    ChecklistSummary summary;
    // Built by the first search that needs it; dropped when the file changes.
    std::optional<SearchTexts> texts;
    // Made at each read (path and checklist name left empty).
    std::vector<DatedTask> dated;
  };

  static void find_dated(const std::vector<Task>& tasks, std::vector<std::string>& parents,
                         std::vector<DatedTask>& out);
  static SearchTexts search_texts(const std::vector<Task>& tasks, std::int64_t count);
  // The entry of `path` as the file now stands; nullptr when it is gone.
  Entry* refresh(const std::filesystem::path& path, bool with_texts);

  std::unordered_map<std::string, Entry> entries_;
};

// The page's forms: [{path, name, updatedAt, tasks, done, unreadable, current}]
// and [{path, name, id, text}].
Json checklist_summaries_to_json(const std::vector<ChecklistSummary>& summaries);
Json task_matches_to_json(const std::vector<TaskMatch>& matches);
// [{path, checklistName, id, text, due, parents}]
Json dated_tasks_to_json(const std::vector<DatedTask>& tasks);
// The same as compact JSON text (detail::append_compact of the above),
// written straight: at 20,000 dated tasks the page's answer takes a third
// of the time.
std::string dated_tasks_text(const std::vector<DatedTask>& tasks);

}  // namespace tickwell
