// Notifications on this platform are not shown yet: the notifier takes each
// notice and reports it not shown.
#include "desktop/notifications.h"

namespace tickwell {

namespace {

class SilentNotifier : public DesktopNotifier {
 public:
  void show(const DesktopNotice&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
};

}  // namespace

std::unique_ptr<DesktopNotifier> make_desktop_notifier(std::string,
                                                       std::function<void(const std::string&)>) {
  return std::make_unique<SilentNotifier>();
}

}  // namespace tickwell
