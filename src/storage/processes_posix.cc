// Process ids on Linux and macOS: getpid, kill with signal 0, the host name
// and (where there is one) the process id namespace of /proc.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "storage/paths.h"
#include "storage/processes.h"

namespace tickwell {

ProcessId current_process_id() { return static_cast<ProcessId>(::getpid()); }

bool process_is_running(ProcessId id) {
  // 0 and ids past INT_MAX would signal a group or every process.
  if (id == 0 || id > static_cast<ProcessId>(INT_MAX)) return true;
  if (::kill(static_cast<pid_t>(id), 0) == 0) return true;
  // EPERM: it runs, as another user.
  return errno != ESRCH;
}

std::string process_id_scope() {
  char host[256] = {};
  std::string scope = ::gethostname(host, sizeof host - 1) == 0 ? host : "";
  std::error_code ec;
  const std::filesystem::path space = std::filesystem::read_symlink("/proc/self/ns/pid", ec);
  if (!ec) scope += "\n" + path_text(space);
  return scope;
}

}  // namespace tickwell
