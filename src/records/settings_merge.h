// Settings written by two Tickwell processes that share one data folder.
#pragma once

#include "records/settings.h"

namespace tickwell {

// The settings to write when the file holds `disk` and this process last read
// or wrote `base` and now holds `ours`: each setting this process changed
// since `base` takes its value, every other one the file's (which another
// process may have changed). For the recent list changed here, the entries
// it put in front stay in front, the file's entries follow, then its own
// other ones;
// duplicates (by case folding) and entries whose files are gone drop out, and
// it keeps at most MAX_RECENT_DOCUMENTS. Never fails.
Settings merge_settings(const Settings& base, const Settings& disk, const Settings& ours);

}  // namespace tickwell
