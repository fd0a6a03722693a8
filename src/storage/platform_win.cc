// The native platform of Windows.
#include "storage/platform.h"

namespace tickwell {

Platform native_platform() { return Platform::windows; }

}  // namespace tickwell
