// The native platform of Linux and the other systems that are neither
// Windows nor macOS.
#include "storage/platform.h"

namespace tickwell {

Platform native_platform() { return Platform::other; }

}  // namespace tickwell
