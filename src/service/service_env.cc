// The real system behind ServiceEnv.
#include "service/service_env.h"

#include <thread>
#include <utility>

#include "desktop/recent_documents.h"
#include "desktop/trash.h"
#include "records/clock.h"
#include "storage/platform.h"
#include "work/background_queue.h"

namespace tickwell {

namespace {

// Hands the requests on to the platform's functions and the standard library. Free functions that
// share a member's name are called as tickwell::, since the bare name would find the member and
// call it again without end.
class RealServiceEnv final : public ServiceEnv {
 public:
  void rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& ec) override {
    // The overload taking `ec` reports a failure there instead of throwing, as the interface
    // promises.
    std::filesystem::rename(from, to, ec);
  }
  void move_to_trash(const std::filesystem::path& path) override { tickwell::move_to_trash(path); }
  std::vector<TrashedFile> list_trash() override { return tickwell::list_trash(); }
  void restore_from_trash(const TrashedFile& file) override { tickwell::restore_from_trash(file); }
  void announce_recent_document(const std::filesystem::path& path) override {
    tickwell::announce_recent_document(native_platform(), path, native_recent_documents_shell());
  }
  std::int64_t now_ms() override { return tickwell::now_ms(); }
  std::chrono::steady_clock::time_point steady_now() override {
    return std::chrono::steady_clock::now();
  }
  void pause(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }
  void before_replace() override {}
  void run_in_background(std::function<void()> work) override { background_.run(std::move(work)); }
  void wait_for_background() override { background_.wait(); }

 private:
  BackgroundQueue background_;
};

}  // namespace

ServiceEnv& default_service_env() {
  // Built on the first call, once even when several threads make it, and destroyed with its queue
  // at normal program exit. Callers get a reference and never own it.
  static RealServiceEnv env;
  return env;
}

}  // namespace tickwell
