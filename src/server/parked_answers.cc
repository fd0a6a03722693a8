// The held answers: a short queue under a lock, taken by the server's thread.
#include "server/parked_answers.h"

#include <algorithm>
#include <random>

namespace tickwell {

// Parks texts in a queue under random tickets and hands each out at most once: `park` appends at
// the back and trims from the front, `take` moves a text out and erases its entry, both under one
// mutex.
std::string random_ticket() {
  std::random_device source;
  static const char digits[] = "0123456789abcdef";
  std::string ticket;
  for (int word = 0; word < 4; ++word) {
    // Eight digits come from the low 32 bits, lowest four bits first: 0x1A2B gives "b2a10000".
    unsigned value = source();
    for (int i = 0; i < 8; ++i, value >>= 4) ticket.push_back(digits[value & 0xF]);
  }
  return ticket;
}

std::string ParkedAnswers::park(std::string text) {
  std::lock_guard lock(mutex_);
  std::string ticket;
  do {
    ticket = random_ticket();
  } while (std::any_of(held_.begin(), held_.end(),
                       [&](const auto& entry) { return entry.first == ticket; }));
  held_.emplace_back(ticket, std::move(text));
  while (held_.size() > capacity_) held_.pop_front();
  return ticket;
}

std::optional<std::string> ParkedAnswers::take(std::string_view ticket) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(held_.begin(), held_.end(),
                                  [&](const auto& entry) { return entry.first == ticket; });
  if (found == held_.end()) return std::nullopt;
  // Moved out first, since `erase` destroys the entry.
  std::string text = std::move(found->second);
  held_.erase(found);
  return text;
}

std::size_t ParkedAnswers::held() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace tickwell
