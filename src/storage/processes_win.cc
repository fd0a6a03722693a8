// Process ids on Windows: the process's own id, OpenProcess for another's,
// and the computer's name (ids are unique across a machine's sessions).
#include <windows.h>

#include "storage/processes.h"

namespace tickwell {

ProcessId current_process_id() { return static_cast<ProcessId>(::GetCurrentProcessId()); }

bool process_is_running(ProcessId id) {
  if (id == 0) return true;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  // ERROR_INVALID_PARAMETER: no process has that id. Access denied and the
  // like: it runs, as someone the caller may not look at.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  // A process that ended stays openable while anyone holds a handle to it.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

std::string process_id_scope() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

}  // namespace tickwell
