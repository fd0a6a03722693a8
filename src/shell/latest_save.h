// The page's saves as they pass the bridge: whether the latest one failed, so
// that a closing window can ask before it drops changes that are not on disk.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tickwell {

class LatestSave {
 public:
  // Runs the page call `operation` through `call` and returns its result. A
  // save (an operation page_operations.h marks as one) that throws is remembered
  // with its message, and the failure goes on to the caller; one that
  // returns clears it.
  std::string run(std::string_view operation, const std::function<std::string()>& call);
  // The message of the latest save's failure; nullopt when it succeeded or
  // no save was made. The bridge runs calls on a thread of its own, and the
  // window asks from its own: both may call at once.
  std::optional<std::string> failure() const;

 private:
  void remember(std::optional<std::string> failure);

  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
};

}  // namespace tickwell
