// Full Unicode case folding (as Python's str.casefold): the rule by which
// recent documents are told apart and searches match task texts.
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

// The folded text in UTF-16. A byte that is not UTF-8 stands as a unit of
// its own (0xDC00 plus the byte), so distinct texts stay distinct. Never fails.
std::u16string case_fold(std::string_view text);

// Whether `text` is plain ASCII without upper-case letters, which folding
// leaves as it is. False does not mean that folding would change it.
bool is_case_folded(std::string_view text);

// The folded text in UTF-8 (lone surrogates in their 3-byte forms), so that
// one folded text contains another exactly when their UTF-16 forms do. Text
// without upper-case letters and without bytes above 0x7F comes back as it is.
// Never fails.
std::string case_fold_utf8(std::string_view text);

// The filter's folding: case_fold_utf8, then each character in its canonical
// decomposition without the combining diacritical marks (U+0300-036F,
// U+1AB0-1AFF, U+1DC0-1DFF, U+20D0-20FF, U+FE20-FE2F), so that "belem" is
// found in "Belém" and "ete" in "ÉTÉ". The page folds alike (fuzzy.js,
// fold_loose). ASCII text comes back in lower case. Never fails.
std::string fold_loose(std::string_view text);

}  // namespace tickwell
