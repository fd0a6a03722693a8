/*
 * Checks how addresses are reduced to origins, which targets a page may navigate to, and the
 * pattern that leaves the port out. The functions work on text alone, so the cases need neither a
 * web view nor a server. The first two tests walk tables and trace each row's address, so a
 * failure names its input.
 */
#include "host/origin.h"

#include <gtest/gtest.h>

namespace tickwell {
namespace {

TEST(UrlOrigin, SchemeHostAndPort) {
  struct Case {
    const char* url;
    const char* want;  // nullptr: no origin
  };
  const Case cases[] = {
      {"http://127.0.0.1:38421/index.html", "http://127.0.0.1:38421"},
      {"HTTP://LocalHost:38421/a?b#c", "http://localhost:38421"},
      {"http://127.0.0.1/index.html", "http://127.0.0.1:80"},
      {"https://example.org/", "https://example.org:443"},
      {"http://[::1]:38421/", "http://[::1]:38421"},
      {"file:///home/a/index.html", nullptr},
      {"about:blank", nullptr},
      {"data:text/html,<p>x</p>", nullptr},
      {"blob:http://127.0.0.1:38421/4a5b", nullptr},
      {"not a url", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<std::string> origin = url_origin(c.url);
    if (c.want == nullptr) {
      // The message is evaluated only when the expectation fails, which is when `origin` holds a
      // value to dereference.
      EXPECT_FALSE(origin.has_value()) << *origin;
    } else {
      EXPECT_EQ(c.want, origin.value_or("(none)"));
    }
  }
}

TEST(NavigationAllowed, OnlyThePagesOwnOrigin) {
  const char* page = "http://127.0.0.1:38421/index.html";
  struct Case {
    const char* target;
    bool want;
  };
  const Case cases[] = {
      {"http://127.0.0.1:38421/other.html#x", true},
      {"http://127.0.0.1:38421", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"http://127.0.0.1:38422/index.html", false},
      {"http://localhost:38421/index.html", false},
      {"https://127.0.0.1:38421/index.html", false},
      {"https://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>1</script>", false},
      {"about:config", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(c.want, navigation_allowed(page, c.target));
  }
  EXPECT_FALSE(same_origin("not a url", "not a url"));
}

TEST(OriginPattern, NamesSchemeAndHost) {
  EXPECT_EQ("http://127.0.0.1/*", origin_pattern("http://127.0.0.1:38421/index.html"));
  EXPECT_EQ("http://[::1]/*", origin_pattern("http://[::1]:38421/index.html"));
  EXPECT_FALSE(origin_pattern("file:///index.html").has_value());
}

}  // namespace
}  // namespace tickwell
