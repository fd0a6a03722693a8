// Answers to the page's calls that are too large to hand over through the
// script bridge at a good speed: each is held under a ticket of its own until
// the page fetches it, once, from the page server.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tickwell {

// Where the page server answers a ticket: this prefix, then the ticket.
inline constexpr std::string_view PARKED_ANSWERS_PATH = "/answers/";

class ParkedAnswers {
 public:
  // At most `capacity` answers are held; parking one more drops the oldest
  // (a page that went away before fetching its answer keeps none alive).
  explicit ParkedAnswers(std::size_t capacity = 4) : capacity_(capacity) {}

  // Holds `text` and returns its ticket: 32 random hexadecimal digits, never
  // one held already. Safe to call from any thread.
  std::string park(std::string text);

  // The text held under `ticket`, which is no longer held afterwards;
  // nullopt for a ticket unknown, taken already or dropped.
  std::optional<std::string> take(std::string_view ticket);

  std::size_t held() const;

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> held_;  // ticket, text; oldest first
};

// A fresh ticket: 32 random hexadecimal digits from the system's source.
std::string random_ticket();

}  // namespace tickwell
