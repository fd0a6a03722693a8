// Tokens in task texts, against the cases the page's reader is checked with too.
#include "records/task_tokens.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tickwell {
namespace {

using nlohmann::json;

// The path comes from a macro set by the build. If the file cannot be opened the text is empty and
// json::parse throws, which fails the calling test.
json cases() {
  std::ifstream in(TICKWELL_TOKEN_CASES);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// A day that does not parse is recorded as a failure, but the test runs on with a zero Day.
Day day(const std::string& text) {
  const std::optional<Day> parsed = parse_iso_day(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Day{});
}

std::string time_text(std::chrono::minutes time) {
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(time.count() / 60),
                static_cast<int>(time.count() % 60));
  return out;
}

// Rebuilds the form written after "rec:", so that a rule can be compared as text, such as "+1w".
std::string rule_text(const RepeatRule& rule) {
  return (rule.from_due ? "+" : "") + std::to_string(rule.count) + rule.unit;
}

TEST(TaskTokens, ReadsTheSharedCases) {
  const json all = cases();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(all["read"].empty());
  for (const json& c : all["read"]) {
    const std::string text = c["text"];
    SCOPED_TRACE(text);
    const TaskTokens tokens = read_task_tokens(text);
    // A key left out of a case defaults to empty, so a token that the case does not mention makes
    // the test fail.
    EXPECT_EQ(c.value("due", ""), tokens.due ? format_iso_day(*tokens.due) : "");
    EXPECT_EQ(c.value("due_time", ""), tokens.due_time ? time_text(*tokens.due_time) : "");
    EXPECT_EQ(c.value("start", ""), tokens.start ? format_iso_day(*tokens.start) : "");
    EXPECT_EQ(c.value("repeat", ""), tokens.repeat ? rule_text(*tokens.repeat) : "");
    EXPECT_EQ(c.value("tags", std::vector<std::string>{}), tokens.tags);
    EXPECT_EQ(c.value("contexts", std::vector<std::string>{}), tokens.contexts);
    EXPECT_EQ(c.value("priority", ""), tokens.priority ? std::string(1, *tokens.priority) : "");
  }
}

TEST(TaskTokens, MovesDaysAsTheSharedCasesSay) {
  for (const json& c : cases()["add"]) {
    const std::string by = c["by"];
    SCOPED_TRACE(c["day"].get<std::string>() + " + " + by);
    // The last character is the unit and the rest the count: "2w" gives 2 and 'w'.
    const int count = std::stoi(by.substr(0, by.size() - 1));
    EXPECT_EQ(c["gives"].get<std::string>(),
              format_iso_day(add_to_day(day(c["day"]), count, by.back())));
  }
}

TEST(TaskTokens, RepeatsAsTheSharedCasesSay) {
  for (const json& c : cases()["repeat"]) {
    const std::string text = c["text"];
    SCOPED_TRACE(text);
    const std::optional<std::string> next = repeated_text(text, day(c["today"]));
    // A null result in the case means that the text must not repeat.
    if (c["gives"].is_null()) {
      // The message is evaluated only when the expectation fails, and then next holds a value.
      EXPECT_FALSE(next) << *next;
    } else {
      EXPECT_EQ(c["gives"].get<std::string>(), next.value_or("(none)"));
    }
  }
}

}  // namespace
}  // namespace tickwell
