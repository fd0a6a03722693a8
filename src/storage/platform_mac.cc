// The native platform of macOS.
#include "storage/platform.h"

namespace tickwell {

Platform native_platform() { return Platform::macos; }

}  // namespace tickwell
