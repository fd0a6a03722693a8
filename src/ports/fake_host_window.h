// For tests: a window (host_window.h) with no display behind it, which
// records what it is asked to do.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/host_window.h"

namespace tickwell::testing {

class FakeHostWindow : public HostWindow {
 public:
  FakeHostWindow(std::optional<double> width = 540, std::optional<double> height = 800)
      : width_(width), height_(height) {}

  std::optional<double> width() override { return width_; }
  std::optional<double> height() override { return height_; }
  // Throws as a window that cannot be resized does while `fail_resize`.
  void resize(int width, int height) override {
    if (fail_resize) throw std::runtime_error("cannot resize the window");
    resizes.emplace_back(width, height);
    width_ = width;
    height_ = height;
  }
  std::optional<std::uint64_t> native_handle() override { return handle; }
  void send_to_page(std::string_view message_json) override { notices.emplace_back(message_json); }

  // Sets the size without counting a resize, as the user's dragging does.
  void set_size(std::optional<double> width, std::optional<double> height) {
    width_ = width;
    height_ = height;
  }

  std::vector<std::pair<int, int>> resizes;  // every resize asked for
  std::vector<std::string> notices;          // every message sent to the page
  bool fail_resize = false;
  std::optional<std::uint64_t> handle;

 private:
  std::optional<double> width_;
  std::optional<double> height_;
};

}  // namespace tickwell::testing
