// New task ids in the form the page gives them (ui/js/tree.js new_id):
// twelve characters of a-z and 0-9, from the system's random source.
#pragma once

#include <random>
#include <string>
#include <unordered_set>

namespace tickwell {

// Hands out ids, none twice.
class TaskIds {
 public:
  TaskIds();
  std::string next();

 private:
  std::mt19937_64 random_;
  std::unordered_set<std::string> given_;
};

}  // namespace tickwell
