// The temporary files of crash-safe writes: their names, and the removal of
// those a killed run left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/processes.h"

namespace tickwell {

// How old a leftover temporary file must be before it is removed when its
// writer cannot be told gone. A write under way keeps its file for far less;
// another running instance's writes are therefore never disturbed.
inline constexpr std::chrono::minutes LEFTOVER_TEMPORARY_AGE{5};

// What a sweep knows of processes: this one's id, the tag of the place where
// ids name the same processes (scope_tag of process_id_scope()), and whether
// a process of that place still runs (see process_is_running).
struct WriterProcesses {
  ProcessId own_id = 0;
  std::string scope;
  std::function<bool(ProcessId id)> is_running;
};
// This process's, from processes.h.
const WriterProcesses& native_writer_processes();

// Four letters or digits standing for a process_id_scope() text.
std::string scope_tag(std::string_view scope);

// A fresh temporary file name: ".tkwl-", the writer's process id, "-", the
// tag of its scope, "-", six random letters or digits, ".tmp" (29 characters
// with a 7-digit id). It does not embed the target's name, which may already
// be as long as a file name can be.
std::string temporary_file_name();

// What a temporary file's name says of its writer. Names of earlier
// versions (".tkwl-", ten letters or digits, ".tmp") say nothing: `writer`
// is then empty.
struct TemporaryFileName {
  std::optional<ProcessId> writer;
  std::string scope;
};
// nullopt when `name` is not one that temporary_file_name() makes or made.
std::optional<TemporaryFileName> parse_temporary_file_name(std::string_view name);
inline bool is_temporary_file_name(std::string_view name) {
  return parse_temporary_file_name(name).has_value();
}

// Removes the temporary files directly inside `folder` (regular files with a
// temporary name) that no write can still be making: those of a writer in
// the same scope that is another process and no longer runs, and any last
// modified LEFTOVER_TEMPORARY_AGE or more before `now` (names without a
// writer, writers of another scope, and an id that a new process took).
// Never fails: an entry that cannot be examined or removed stays.
void remove_leftover_temporary_files(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type now,
                                     const WriterProcesses& processes);
// The same for this process, once per folder: later calls for a folder
// swept before do nothing. Called at start for the folders the program
// writes in, and by the first write into any other folder.
void remove_leftover_temporary_files(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type now);

}  // namespace tickwell
