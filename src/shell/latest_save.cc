// Remembering whether the page's latest save failed.
#include "shell/latest_save.h"

#include <exception>
#include <utility>

#include "service/page_operations.h"

namespace tickwell {

// Passes each call through and records only how saves end, so any other operation leaves the
// earlier outcome, and holds the mutex just around failure_, not during the call, so failure()
// need not wait for a running save.
std::string LatestSave::run(std::string_view operation, const std::function<std::string()>& call) {
  const PageOperation* known = find_page_operation(operation);
  if (known == nullptr || !known->saves) return call();
  try {
    std::string result = call();
    remember(std::nullopt);
    return result;
  } catch (const std::exception& error) {
    remember(std::string(error.what()));
    throw;
  } catch (...) {
    remember(std::string(operation) + " failed");
    throw;
  }
}

std::optional<std::string> LatestSave::failure() const {
  // The returned copy is made before the lock is released.
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void LatestSave::remember(std::optional<std::string> failure) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failure_ = std::move(failure);
}

}  // namespace tickwell
