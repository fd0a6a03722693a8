// The query language, against the cases the page's filter is checked with too.
#include "records/filter_query.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "records/case_fold.h"

namespace tickwell {
namespace {

TEST(FilterQuery, MatchesTheSharedCases) {
  std::ifstream in(TICKWELL_FILTER_CASES);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json all = nlohmann::json::parse(text.str());
  const std::optional<Day> today = parse_iso_day(all["today"].get<std::string>());
  ASSERT_TRUE(today);
  ASSERT_FALSE(all["match"].empty());
  for (const nlohmann::json& c : all["match"]) {
    const std::string query = c["query"];
    const std::string task = c["text"];
    SCOPED_TRACE(query + " on " + task);
    EXPECT_EQ(c["matches"].get<bool>(),
              filter_matches(parse_filter_query(query), task, fold_loose(task),
                             c.value("done", false), *today));
  }
}

TEST(FoldLoose, LeavesOutCaseAndAccents) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"Belém Tower", "belem tower"},
      {"ÉTÉ", "ete"},
      {"Straße", "strasse"},
      {"e\xcc\x81t\xc3\xa9", "ete"},  // decomposed and composed accents alike
      {"Ångström", "angstrom"},
      {"日本語", "日本語"},
      {"\xff stays",
       "\xed\xb3\xbf stays"},  // a byte that is not UTF-8 is kept, as case_fold_utf8 keeps it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, fold_loose(c.text));
  }
}

}  // namespace
}  // namespace tickwell
