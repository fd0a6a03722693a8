// New task ids.
#include "exchange/task_ids.h"

#include <array>

namespace tickwell {
namespace {

constexpr std::string_view ID_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t ID_LENGTH = 12;

std::mt19937_64 seeded() {
  // One draw usually gives 32 bits, far fewer than the generator's state holds; eight draws spread
  // through seed_seq widen the choice of starting states.
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(),
                     device(), device(), device(), device()};
  return std::mt19937_64(seed);
}

}  // namespace

TaskIds::TaskIds() : random_(seeded()) {}

std::string TaskIds::next() {
  std::uniform_int_distribution<std::size_t> pick(0, ID_ALPHABET.size() - 1);
  while (true) {
    std::string id(ID_LENGTH, ' ');
    for (char& c : id) c = ID_ALPHABET[pick(random_)];
    // insert reports false for an id this object gave before, and the loop draws again. Ids from
    // elsewhere are not compared.
    if (given_.insert(id).second) return id;
  }
}

}  // namespace tickwell
