// Case folding as searches and the recent documents compare texts.
#include "records/case_fold.h"

#include <gtest/gtest.h>

namespace tickwell {
namespace {

TEST(CaseFoldUtf8, FoldsFullyAndKeepsWhatIsNotText) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"Buy MILK", "buy milk"},
      {"already folded", "already folded"},
      {"Straße", "strasse"},
      {"STRAẞE", "strasse"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"Ǆ", "ǆ"},
      {"𐐀 deseret", "𐐨 deseret"},            // beyond the BMP
      {"a\xed\xa0\x80Z", "a\xed\xa0\x80z"},  // a lone surrogate stays
      {"\xff", "\xed\xb3\xbf"},              // a stray byte stays distinct
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, case_fold_utf8(c.text));
  }
}

}  // namespace
}  // namespace tickwell
