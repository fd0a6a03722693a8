// Process ids: this process's own, where an id names the same process, and
// whether a process still runs. Temporary files carry their writer's id so
// that a start can tell a dead writer's file from one being written.
#pragma once

#include <cstdint>
#include <string>

namespace tickwell {

using ProcessId = std::uint32_t;

// This process's id.
ProcessId current_process_id();

// Whether process `id` may still run on this machine: false only when the
// system says that no process has that id (one that ended and was reaped);
// true when it runs, belongs to another user, or the system cannot tell. An
// id of 0, or one the system cannot hold, gives true. Never fails.
bool process_is_running(ProcessId id);

// A text that differs between the places where process ids are told apart:
// the machine's name and, on Linux, the process id namespace (a container or
// sandbox of its own). Two processes whose scopes differ cannot ask about
// each other's ids. Never fails; parts the system does not give are left out.
std::string process_id_scope();

}  // namespace tickwell
