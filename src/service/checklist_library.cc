// Summaries and search of the checklists within reach, with a cache of what
// each file held, keyed by its path and checked against its size and time.
#include "service/checklist_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "records/case_fold.h"
#include "records/checklist.h"
#include "records/completion.h"
#include "records/filter_query.h"
#include "records/json_writer.h"
#include "records/task_tokens.h"
#include "service/checklist_files.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// Answers listing, searching and agenda requests from one cached record per checklist file. The
// requests reach the files through refresh, which compares size and modification time with the
// stored stamp and parses a file again when they differ, or when search texts are wanted and
// missing. A read fills the summary, the dated tasks and, on request, one packed string of search
// texts, so what is left to the callers is filtering, copying and sorting. The summaries that
// summarize returns are the input of search and dated_tasks, which check the files again for
// themselves. The functions at the end turn the results into the page's JSON.
struct Counts {
  std::int64_t tasks = 0;
  std::int64_t done = 0;
};

// Counts the tasks of `tasks`, and those done by the completion rule
// (completion.h) as the page counts them; returns whether all are done.
bool count_tasks(const std::vector<Task>& tasks, Counts& counts) {
  bool all_done = true;
  for (const Task& task : tasks) {
    ++counts.tasks;
    // A parent's own tick and progress are ignored: its state comes from its children, whose
    // counts the recursive call adds on the way. A ticked parent over one open child adds 2 tasks
    // and 0 done; an open parent over two done leaves adds 3 and 3.
    const bool done = task.children.empty() ? task.done || task.progress >= 100
                                            : count_tasks(task.children, counts);
    if (done) ++counts.done;
    // The subtree was already counted when `done` was set. Calling count_tasks on the right of
    // this && instead would skip every subtree after the first open task.
    all_done = all_done && done;
  }
  return all_done;
}

}  // namespace

// Packs id, text and folding of each task into one string and notes where each part starts. For id
// "a1" and text "Milk" in an empty string the offsets are id 0, text 2, folded 6, end 6. `count`
// just sizes the reservation.
ChecklistLibrary::SearchTexts ChecklistLibrary::search_texts(const std::vector<Task>& tasks,
                                                             std::int64_t count) {
  SearchTexts texts;
  texts.items.reserve(static_cast<std::size_t>(count));
  // Offsets are 32 bits wide, so the packed texts of one checklist have to stay below 4 GiB.
  const auto offset = [&] { return static_cast<std::uint32_t>(texts.bytes.size()); };
  // Tree order: each task before its children, children before the next sibling.
  std::vector<std::pair<const std::vector<Task>*, std::size_t>> stack{{&tasks, 0}};
  while (!stack.empty()) {
    // These are references into the top frame. The index must be advanced before the emplace_back
    // at the end of the loop, which may move the stack's storage and leave both dangling.
    auto& [list, index] = stack.back();
    if (index == list->size()) {
      stack.pop_back();
      continue;
    }
    const Task& task = (*list)[index++];
    SearchTexts::Item item{};
    item.id = offset();
    texts.bytes += task.id;
    item.text = offset();
    texts.bytes += task.text;
    item.folded = offset();
    item.done = is_done(task);
    if (!is_case_folded(task.text)) {
      // Equal length does not prove equal text: "Straße" and "strasse" are both 7 bytes in UTF-8,
      // so the bytes are compared as well.
      const std::string folded = fold_loose(task.text);
      // An ASCII text's folding is its lower case, which a search makes as it goes.
      if (folded.size() != task.text.size() ||
          !std::equal(folded.begin(), folded.end(), task.text.begin(), [](char f, char t) {
            return f == (t >= 'A' && t <= 'Z' ? static_cast<char>(t + 32) : t);
          })) {
        texts.bytes += folded;
      }
    }
    item.end = offset();
    texts.items.push_back(item);
    if (!task.children.empty()) stack.emplace_back(&task.children, 0);
  }
  // The string lives as long as the cache entry, so the spare room left by appending is given
  // back.
  texts.bytes.shrink_to_fit();
  return texts;
}

// Returns the cached entry if its stamp still matches, and otherwise replaces it with a new read.
// The pointer leads into entries_: it dangles once the entry is erased, by a refresh that finds
// the file gone or by the pruning in summarize.
ChecklistLibrary::Entry* ChecklistLibrary::refresh(const fs::path& path, bool with_texts) {
  const std::string key = path_text(path);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  Stamp stamp;
  if (!ec && fs::is_regular_file(status)) {
    stamp.size = fs::file_size(path, ec);
    if (!ec) stamp.modified_ns = modification_time_ns(path);
  }
  // ec may come from status or from file_size, so a file that vanishes between the two calls also
  // counts as gone. A folder named like a checklist ends here too.
  if (ec || !fs::is_regular_file(status)) {
    entries_.erase(key);
    return nullptr;
  }

  auto found = entries_.find(key);
  // An entry without texts does not serve a caller who wants them, even with an equal stamp. An
  // unreadable one never gets texts, so it is accepted as it is; otherwise each such call would
  // read the broken file again.
  if (found != entries_.end() && found->second.stamp == stamp &&
      (!with_texts || found->second.texts || found->second.summary.unreadable)) {
    return &found->second;
  }

  // The time was taken before the read: a write in between makes the next
  // call see a newer time and read the file again.
  Entry entry;
  entry.stamp = stamp;
  entry.summary.path = path;
  entry.summary.name = stem_of(path);
  const std::optional<std::string> bytes = read_file_bytes(path);
  std::optional<Document> document = bytes ? parse_document_text(*bytes) : std::nullopt;
  if (!document) {
    entry.summary.unreadable = true;
    // Nanoseconds to milliseconds, the unit of the documents' own updated_at, so that both sort on
    // one scale: 1'500'000'000 becomes 1'500.
    entry.summary.updated_at = stamp.modified_ns / 1'000'000;
  } else {
    Counts counts;
    count_tasks(document->tasks, counts);
    entry.summary.updated_at = document->updated_at;
    entry.summary.tasks = counts.tasks;
    entry.summary.done = counts.done;
    // A changed file read without with_texts loses the texts it had; the next search reads it once
    // more to build them.
    if (with_texts) entry.texts = search_texts(document->tasks, counts.tasks);
    std::vector<std::string> parents;
    find_dated(document->tasks, parents, entry.dated);
  }
  Entry& stored = entries_[key];
  stored = std::move(entry);
  return &stored;
}

std::vector<ChecklistSummary> ChecklistLibrary::summarize(const std::vector<fs::path>& paths,
                                                          bool for_search) {
  std::vector<ChecklistSummary> summaries;
  summaries.reserve(paths.size());
  std::unordered_set<std::string> listed;
  for (const fs::path& path : paths) {
    listed.insert(path_text(path));
    if (const Entry* entry = refresh(path, for_search)) summaries.push_back(entry->summary);
  }
  // Bounds the cache by the latest `paths`. Entries of files that are gone were already erased by
  // refresh.
  std::erase_if(entries_, [&](const auto& item) { return !listed.contains(item.first); });
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const ChecklistSummary& a, const ChecklistSummary& b) {
                     return a.updated_at > b.updated_at;
                   });
  return summaries;
}

std::vector<TaskMatch> ChecklistLibrary::search(const std::vector<ChecklistSummary>& checklists,
                                                std::string_view query, Day today,
                                                std::size_t limit) {
  std::vector<TaskMatch> matches;
  const std::vector<FilterTerm> terms = parse_filter_query(query);
  if (terms.empty()) return matches;
  std::string lower;  // an ASCII text in lower case, which is its folding
  for (const ChecklistSummary& checklist : checklists) {
    // Tested before refresh, so a full result touches no further file, and a limit of 0 gives
    // nothing.
    if (matches.size() >= limit) break;
    if (checklist.unreadable) continue;
    const Entry* entry = refresh(checklist.path, true);
    // The summary may be older than the file: it can have vanished since, or become unreadable,
    // which leaves texts empty.
    if (entry == nullptr || !entry->texts) continue;
    const SearchTexts& texts = *entry->texts;
    const std::string_view bytes = texts.bytes;
    for (const SearchTexts::Item& item : texts.items) {
      // The parts lie back to back, so each ends where the next one starts.
      const std::string_view text = bytes.substr(item.text, item.folded - item.text);
      std::string_view folded = bytes.substr(item.folded, item.end - item.folded);
      // No stored folding means that ASCII lower case is the folding. The view then points into
      // `lower`, which the next such item overwrites, so it must not be kept beyond this round.
      if (item.folded == item.end) {
        lower.assign(text);
        for (char& c : lower) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        folded = lower;
      }
      if (!filter_matches(terms, text, folded, item.done, today)) continue;
      matches.push_back({checklist.path, entry->summary.name,
                         std::string(bytes.substr(item.id, item.text - item.id)),
                         std::string(text)});
      if (matches.size() >= limit) break;
    }
  }
  return matches;
}

void ChecklistLibrary::find_dated(const std::vector<Task>& tasks, std::vector<std::string>& parents,
                                  std::vector<DatedTask>& out) {
  for (const Task& task : tasks) {
    if (is_done(task)) continue;  // and so is every task below it
    // Most texts hold no day: the full reading only for those that may.
    if (task.text.find("due:") != std::string::npos) {
      const TaskTokens tokens = read_task_tokens(task.text);
      if (tokens.due) {
        DatedTask dated;
        dated.id = task.id;
        dated.text = task.text;
        // The ISO form makes string order equal to time order, which the sort in dated_tasks
        // relies on.
        dated.due = format_iso_day(*tokens.due);
        if (tokens.due_time) {
          // Room for "T09:30" and its terminator. The time is counted in minutes: 570 gives 570 /
          // 60 = 9 and 570 % 60 = 30.
          char time[8];
          std::snprintf(time, sizeof time, "T%02d:%02d",
                        static_cast<int>(tokens.due_time->count() / 60),
                        static_cast<int>(tokens.due_time->count() % 60));
          dated.due += time;
        }
        // Copied, because `parents` is the walk's own stack and changes as it goes on.
        dated.parents = parents;
        out.push_back(std::move(dated));
      }
    }
    if (!task.children.empty()) {
      parents.push_back(task.text);
      find_dated(task.children, parents, out);
      parents.pop_back();
    }
  }
}

std::vector<DatedTask> ChecklistLibrary::dated_tasks(
    const std::vector<ChecklistSummary>& checklists) {
  std::vector<DatedTask> out;
  for (const ChecklistSummary& checklist : checklists) {
    if (checklist.unreadable) continue;
    const Entry* entry = refresh(checklist.path, false);
    if (entry == nullptr) continue;
    for (const DatedTask& task : entry->dated) {
      out.push_back(task);
      // The cached tasks carry neither path nor checklist name; the copies get them here.
      out.back().path = checklist.path;
      out.back().checklist_name = entry->summary.name;
    }
  }
  // Compares strings: "2026-12-20" is a prefix of "2026-12-20T09:30" and so comes first. Being
  // stable, the sort keeps list and tree order among equals.
  std::stable_sort(out.begin(), out.end(),
                   [](const DatedTask& a, const DatedTask& b) { return a.due < b.due; });
  return out;
}

Json dated_tasks_to_json(const std::vector<DatedTask>& tasks) {
  Json out = Json::array();
  for (const DatedTask& task : tasks) {
    Json item = Json::object();
    item["path"] = path_text(task.path);
    item["checklistName"] = task.checklist_name;
    item["id"] = task.id;
    item["text"] = task.text;
    item["due"] = task.due;
    item["parents"] = task.parents;
    out.push_back(std::move(item));
  }
  return out;
}

std::string dated_tasks_text(const std::vector<DatedTask>& tasks) {
  std::string out = "[";
  // An estimate that saves regrowth, not a limit.
  out.reserve(tasks.size() * 160);
  std::string path;  // the last path's text: most tasks share theirs with a neighbour
  // Points into `tasks`, which stays unchanged throughout the loop.
  const std::filesystem::path* last = nullptr;
  for (const DatedTask& task : tasks) {
    if (last == nullptr || task.path != *last) {
      path.clear();
      detail::append_compact_string(path, path_text(task.path));
      last = &task.path;
    }
    // The length is 1 while `out` holds just the opening bracket, so the first object gets no
    // comma.
    out += out.size() == 1 ? "{\"path\":" : ",{\"path\":";
    out += path;
    out += ",\"checklistName\":";
    detail::append_compact_string(out, task.checklist_name);
    out += ",\"id\":";
    detail::append_compact_string(out, task.id);
    out += ",\"text\":";
    detail::append_compact_string(out, task.text);
    out += ",\"due\":";
    detail::append_compact_string(out, task.due);
    out += ",\"parents\":[";
    for (std::size_t i = 0; i < task.parents.size(); ++i) {
      if (i) out += ',';
      detail::append_compact_string(out, task.parents[i]);
    }
    out += "]}";
  }
  out += ']';
  return out;
}

Json checklist_summaries_to_json(const std::vector<ChecklistSummary>& summaries) {
  Json out = Json::array();
  for (const ChecklistSummary& summary : summaries) {
    Json item = Json::object();
    item["path"] = path_text(summary.path);
    item["name"] = summary.name;
    item["updatedAt"] = summary.updated_at;
    item["tasks"] = summary.tasks;
    item["done"] = summary.done;
    item["unreadable"] = summary.unreadable;
    item["current"] = summary.current;
    out.push_back(std::move(item));
  }
  return out;
}

Json task_matches_to_json(const std::vector<TaskMatch>& matches) {
  Json out = Json::array();
  for (const TaskMatch& match : matches) {
    Json item = Json::object();
    item["path"] = path_text(match.path);
    item["name"] = match.name;
    item["id"] = match.id;
    item["text"] = match.text;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace tickwell
