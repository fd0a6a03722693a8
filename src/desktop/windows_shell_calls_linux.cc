// There is no Windows shell here to call.
#include "desktop/windows_shell_calls.h"

namespace tickwell {

WindowsShellCalls* native_windows_shell_calls() { return nullptr; }

}  // namespace tickwell
