// Escaping for XML and HTML.
#include "exchange/markup_text.h"

namespace tickwell {

// Copies text while replacing what markup cannot hold as it stands. Ordinary bytes gather in a run
// that is appended whole when a replacement interrupts it or the text ends.
void append_markup_escaped(std::string& out, std::string_view text) {
  std::size_t plain = 0;  // start of the run not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that the bytes of a multi-byte UTF-8 character, 0x80 and above, are not
    // negative and caught by the test for control characters below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* replacement = nullptr;
    switch (c) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\'':
        replacement = "&#39;";
        break;
      case '\n':
        replacement = "&#10;";
        break;
      case '\r':
        replacement = "&#13;";
        break;
      case '\t':
        replacement = "&#9;";
        break;
      default:
        if (c < 0x20) replacement = "\xEF\xBF\xBD";
        break;
    }
    if (replacement == nullptr) continue;
    out.append(text.substr(plain, i - plain));
    out.append(replacement);
    plain = i + 1;
  }
  // The run after the last replacement; empty when the text ended with one.
  out.append(text.substr(plain));
}

}  // namespace tickwell
