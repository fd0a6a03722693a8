// Soak of saves against another writer: one or two windows (checklist
// services, as the page drives them) add a task per save while an outside
// writer rewrites the same file at random moments, in place, by write and
// rename, by delete and recreate, or by writing back a copy it read earlier.
// At the end it counts, for each side, the tasks it wrote that the file no
// longer holds.
//
//   save_race_soak [--rounds N] [--windows 1|2] [--ways in-place,rename,recreate,stale]
//
// Runs in a fresh temporary HOME and XDG_DATA_HOME. A stale write (a copy
// read earlier written back, or a write that lands on a version the writer
// did not read) is a real change that removes what was added since its read.
// Each stale write notes which edits already written its content lacks; a
// lost edit no stale write took away is a loss of the saves themselves, and
// those are what the soak is for (the target is none).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/settings.h"
#include "service/checklist_api.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace fs = std::filesystem;
using namespace tickwell;

namespace {

enum class Way { in_place, rename, recreate, stale };

std::vector<Way> parse_ways(const std::string& text) {
  std::vector<Way> ways;
  std::stringstream in(text);
  for (std::string word; std::getline(in, word, ',');) {
    if (word == "in-place") ways.push_back(Way::in_place);
    if (word == "rename") ways.push_back(Way::rename);
    if (word == "recreate") ways.push_back(Way::recreate);
    if (word == "stale") ways.push_back(Way::stale);
  }
  return ways;
}

Task task_named(const std::string& text) {
  return Task{"id-" + text, text, false, 0, 1, false, {}};
}

std::set<std::string> texts_in(const fs::path& path) {
  std::set<std::string> texts;
  if (std::optional<Document> document = load_document_if_available(path)) {
    for (const Task& task : document->tasks) texts.insert(task.text);
  }
  return texts;
}

// Writes `bytes` over `path` slowly, in pieces, through the file itself.
void write_in_place(const fs::path& path, const std::string& bytes, std::mt19937& random) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return;
  const std::size_t pieces = 1 + random() % 4;
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t from = bytes.size() * i / pieces;
    const std::size_t to = bytes.size() * (i + 1) / pieces;
    if (::write(fd, bytes.data() + from, to - from) < 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
  }
  ::close(fd);
}

struct Side {
  std::vector<std::string> written;
  int failures = 0;
};

// The edits every side has begun and finished writing, in the order they
// finished, and those a stale write took away. A write's content was read
// at some point in that order; it can lack, without loss on anyone's part,
// only an edit that had not finished by then. An edit that had finished and
// is missing from what a writer read was lost before the read: that counts
// against the saves.
class Ledger {
 public:
  static constexpr long UNFINISHED = std::numeric_limits<long>::max();

  void begun(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_at_.emplace(text, UNFINISHED);
    ++events_;
    ++under_way_;
  }
  void finished(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_at_.count(text) != 0) --under_way_;
    finished_at_[text] = ++events_;
  }
  void failed(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_at_.erase(text) != 0) --under_way_;
    ++events_;
  }
  // A point in the order, taken just before a read.
  long now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Whether a write that read at `read_at` and has just landed may have
  // replaced a version it did not read: another side's save began or
  // finished since the read, or is still under way (it may have put its file
  // in place already).
  bool may_be_stale(long read_at) {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_ != read_at || under_way_ > 0;
  }
  // Called just after a stale write of `document`, whose content was read at
  // `read_at`.
  void stale_write(const Document& document, long read_at) {
    std::set<std::string> held;
    for (const Task& task : document.tasks) held.insert(task.text);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [text, finished_at] : finished_at_) {
      if (finished_at > read_at && held.count(text) == 0) taken_.insert(text);
    }
  }
  bool taken_by_stale_write(const std::string& text) const { return taken_.count(text) != 0; }

 private:
  std::mutex mutex_;
  std::map<std::string, long> finished_at_;
  std::set<std::string> taken_;
  long events_ = 0;
  int under_way_ = 0;
};

// A window typing: each save adds one task; a merged answer is taken, as a
// page does when it has nothing unsaved.
void type_in_window(ChecklistApi& api, const std::string& prefix, int rounds, Side& side,
                    Ledger& ledger) {
  Json page = client_state_to_json(api.load_state());
  for (int i = 0; i < rounds; ++i) {
    const std::string text = prefix + std::to_string(i);
    page["tasks"].push_back(task_to_json(task_named(text)));
    ledger.begun(text);
    try {
      const Json reply = api.save_state(page);
      side.written.push_back(text);
      ledger.finished(text);
      if (reply.contains("state")) {
        page = reply["state"];
        page["baseRevision"] = reply["revision"];
      } else {
        page.erase("baseRevision");
      }
    } catch (const std::exception& error) {
      if (std::getenv("SOAK_TRACE")) std::fprintf(stderr, "save failed: %s\n", error.what());
      ++side.failures;
      ledger.failed(text);
      page["tasks"].erase(page["tasks"].size() - 1);
    }
    if (api.check_outside_change().is_object()) {
      const Json fresh = api.refresh_state();
      page = fresh["state"];
      page["baseRevision"] = fresh["revision"];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  int windows = 1;
  std::vector<Way> ways = parse_ways("in-place,rename,recreate,stale");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (flag == "--windows") windows = std::atoi(argv[i + 1]);
    if (flag == "--ways") ways = parse_ways(argv[i + 1]);
  }
  if (ways.empty() || rounds <= 0 || windows < 1 || windows > 2) {
    std::fprintf(stderr, "usage: save_race_soak [--rounds N] [--windows 1|2] [--ways LIST]\n");
    return 2;
  }

  char folder_template[] = "/tmp/tickwell-soak-XXXXXX";
  const fs::path root = ::mkdtemp(folder_template);
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const fs::path settings_path = app_data_dir() / "settings.json";
  Settings settings = default_settings();
  settings.migration_complete = true;
  save_settings_file(settings_path, settings);
  const fs::path plan = checklist_documents_dir() / "Soak.tkwl";
  Document start;
  start.name = "Soak";
  start.created_at = start.updated_at = 1'700'000'000'000;
  write_document_file(plan, start);

  std::vector<std::unique_ptr<ChecklistApi>> apis;
  for (int w = 0; w < windows; ++w) {
    apis.push_back(std::make_unique<ChecklistApi>(settings_path, plan, false));
    // Opened before the writer starts: a window asked for a file that is
    // not there (deleted to be written anew) opens another checklist, and
    // would type into that one.
    apis.back()->load_state();
  }
  std::vector<Side> window_sides(windows);
  Side outside;
  std::atomic<int> stale_writes{0};
  Ledger ledger;
  std::atomic<bool> typing{true};

  // The outside writer reads the file, adds a task and writes it back. A
  // careful writer looks before it writes; one that finds the file changed
  // since its read (a window saved in between) still writes, as editors do,
  // and that write is stale: it takes away what the window added meanwhile,
  // a real change the window then merges as one. Such writes are counted.
  std::thread writer([&] {
    std::mt19937 random(std::random_device{}());
    std::optional<Document> remembered;
    long remembered_at = 0;
    for (int i = 0; typing; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      long read_at = ledger.now();
      FileStamp read_stamp;
      std::optional<std::string> read_bytes = read_file_bytes(plan, &read_stamp);
      std::optional<Document> document =
          read_bytes ? parse_document_text(*read_bytes) : std::nullopt;
      if (!document) continue;
      const Way way = ways[random() % ways.size()];
      bool stale = false;
      if (way == Way::stale) {
        if (!remembered || random() % 3 == 0) {
          remembered = document;
          remembered_at = read_at;
          continue;
        }
        document = remembered;
        read_at = remembered_at;
        stale = true;
      }
      const std::string text = "outside " + std::to_string(i);
      document->tasks.push_back(task_named(text));
      const std::string bytes = format_document(*document);
      auto changed_since_read = [&] { return file_stamp(plan) != read_stamp; };
      switch (way) {
        case Way::in_place:
          stale = stale || changed_since_read();
          write_in_place(plan, bytes, random);
          break;
        case Way::recreate: {
          stale = stale || changed_since_read();
          fs::remove(plan);
          std::ofstream(plan, std::ios::binary) << bytes;
          break;
        }
        case Way::rename:
        case Way::stale: {
          ReplaceOptions keep;
          keep.keep_displaced = true;
          const GuardedReplace replaced = replace_file_if_unchanged(plan, bytes, read_stamp, keep);
          if (replaced.outcome == GuardedReplace::Outcome::changed) {
            stale = true;  // gone since the read: written again below, as a plain writer would
            write_file_atomically(plan, bytes);
          }
          if (replaced.displaced) {
            // It replaced a version it had not read: what that held beyond
            // the read is taken away as by any stale write.
            stale = stale || replaced.outcome == GuardedReplace::Outcome::displaced;
            fs::remove(*replaced.displaced);
          }
          break;
        }
      }
      // A window's save that began or finished after the read makes the
      // write stale however the look before it went. Noted once the write is done: a
      // save that finished while it was under way (an in-place write takes a
      // while) may be what it took away.
      stale = stale || ledger.may_be_stale(read_at);
      if (stale) ledger.stale_write(*document, read_at);
      stale_writes += stale ? 1 : 0;
      outside.written.push_back(text);
      ledger.finished(text);
      if (std::getenv("SOAK_TRACE")) {
        static const char* names[] = {"in-place", "rename", "recreate", "stale"};
        std::fprintf(stderr, "%s %s%s\n", text.c_str(), names[static_cast<int>(way)],
                     stale ? " stale" : "");
      }
    }
  });

  std::vector<std::thread> typists;
  for (int w = 0; w < windows; ++w) {
    typists.emplace_back([&, w] {
      type_in_window(*apis[w], "window " + std::to_string(w + 1) + " task ", rounds,
                     window_sides[w], ledger);
    });
  }
  for (std::thread& typist : typists) typist.join();
  typing = false;
  writer.join();
  // A last save after the writer stopped, as the next keystroke would make.
  for (auto& api : apis) {
    api->save_state(api->refresh_state()["state"]);
  }

  const std::set<std::string> held = texts_in(plan);
  struct Losses {
    int taken_by_stale = 0;
    int other = 0;
  };
  bool unexplained_loss = false;
  auto lost = [&](const Side& side) {
    Losses losses;
    for (const std::string& text : side.written) {
      if (held.count(text) != 0) continue;
      if (ledger.taken_by_stale_write(text)) {
        ++losses.taken_by_stale;
      } else {
        ++losses.other;
        unexplained_loss = true;
        if (std::getenv("SOAK_TRACE")) std::fprintf(stderr, "lost: %s\n", text.c_str());
      }
    }
    return losses;
  };
  for (int w = 0; w < windows; ++w) {
    const Losses losses = lost(window_sides[w]);
    std::printf(
        "window %d: %zu edits written, %d lost (%d taken away by stale writes), %d saves "
        "failed\n",
        w + 1, window_sides[w].written.size(), losses.taken_by_stale + losses.other,
        losses.taken_by_stale, window_sides[w].failures);
  }
  if (std::getenv("SOAK_TRACE")) {
    for (const auto& entry : fs::directory_iterator(plan.parent_path())) {
      std::fprintf(
          stderr, "left in the folder: %s (%ju bytes)\n", entry.path().filename().c_str(),
          static_cast<std::uintmax_t>(fs::is_regular_file(entry) ? fs::file_size(entry) : 0));
    }
    for (auto& api : apis) {
      std::fprintf(stderr, "a window shows: %s\n", api->load_state().document_path.c_str());
    }
  }
  int unreadable_copies = 0;
  for (const auto& entry : fs::directory_iterator(plan.parent_path())) {
    unreadable_copies += entry.path().filename().string().find(".unreadable") != std::string::npos;
  }
  const Losses outside_losses = lost(outside);
  std::printf(
      "outside writer: %zu edits written, %d lost (%d taken away by stale writes); %d of "
      "its writes were stale\n",
      outside.written.size(), outside_losses.taken_by_stale + outside_losses.other,
      outside_losses.taken_by_stale, stale_writes.load());
  std::printf("unreadable copies kept: %d\n", unreadable_copies);
  std::printf("lost other than by stale writes: %s\n", unexplained_loss ? "SOME" : "none");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return unexplained_loss ? 1 : 0;
}
