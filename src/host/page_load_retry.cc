// The window's answer to a page that does not load.
#include "host/page_load_retry.h"

namespace tickwell {

PageLoadStep PageLoadRetry::on_failed() {
  if (failures_ >= PAGE_LOAD_RETRY_DELAYS.size()) return {PageLoadStep::give_up};
  return {PageLoadStep::load_again, PAGE_LOAD_RETRY_DELAYS[failures_++]};
}

}  // namespace tickwell
