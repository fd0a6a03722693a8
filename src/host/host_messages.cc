// The texts of the window's own messages.
#include "host/host_messages.h"

namespace tickwell {

std::string unsaved_close_detail(std::string_view reason) {
  std::string detail(reason);
  while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ')) detail.pop_back();
  if (!detail.empty()) detail += ".\n\n";
  detail +=
      "If the window closes now, those changes are lost. Keep it open, and saving is tried "
      "again as you work.";
  return detail;
}

}  // namespace tickwell
