// Text set into XML and HTML: escaped so that it reads back as it was.
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

// Appends `text` with &, <, >, " and ' as character references, and the
// line breaks and tabs as numeric references (so that an attribute keeps
// them). The control characters XML 1.0 cannot carry at all become U+FFFD.
void append_markup_escaped(std::string& out, std::string_view text);

}  // namespace tickwell
