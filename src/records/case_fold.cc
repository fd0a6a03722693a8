// Full Unicode case folding through ICU, with a fast path for ASCII.
#include "records/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "records/utf8.h"

namespace tickwell {

// Folds text so that spellings differing only in case compare equal, going through UTF-16 because
// ICU folds that form. case_fold decodes the bytes and folds the units; case_fold_utf8 encodes its
// result again, and fold_loose goes further by decomposing it and dropping combining marks. Both
// UTF-8 functions first look for bytes from 0x80 up and handle pure ASCII without ICU. No state is
// shared between calls.
std::u16string case_fold(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = detail::decode_wtf8(text, i);
    // A real U+FFFD takes three bytes in UTF-8, so length 1 marks a byte that could not be
    // decoded. The byte 0xFF becomes the unit 0xDCFF.
    if (c == 0xFFFD && length == 1 && static_cast<unsigned char>(text[i]) >= 0x80) {
      units.push_back(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(text[i])));
    } else if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  // The extra unit leaves room for ICU's terminating zero, even when the text is empty; the resize
  // to `length` cuts it off again.
  std::u16string folded(units.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), units.data(),
                    static_cast<int32_t>(units.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return units;  // cannot happen with room for 3 units each
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

bool is_case_folded(std::string_view text) {
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

std::string case_fold_utf8(std::string_view text) {
  bool ascii = true;
  for (const char byte : text) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) {
    std::string folded(text);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }

  const std::u16string units = case_fold(text);
  std::string folded;
  folded.reserve(units.size() + units.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // "𐐨" arrives as 0xD801 0xDC28, and 0x10000 + (1 << 10) + 0x28 gives 0x10428. A surrogate
      // without its partner skips this and is encoded alone.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    detail::append_wtf8(folded, c);
  }
  return folded;
}

namespace {

bool is_left_out_mark(char16_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

std::string fold_loose(std::string_view text) {
  bool ascii = true;
  for (const char byte : text) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) return case_fold_utf8(text);

  const std::u16string folded = case_fold(text);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  std::u16string split(folded.size() * 4 + 1, u'\0');
  int32_t length = 0;
  // When the buffer is too small, ICU reports the length it needs, so a second pass is enough. The
  // status is cleared in between because ICU calls do nothing on a failure status.
  for (int attempt = 0; attempt < 2 && U_SUCCESS(status); ++attempt) {
    length = unorm2_normalize(nfd, folded.data(), static_cast<int32_t>(folded.size()), split.data(),
                              static_cast<int32_t>(split.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    status = U_ZERO_ERROR;
    split.resize(static_cast<std::size_t>(length) + 1);
  }
  // Without ICU's data the text stays decomposed as it came.
  if (U_FAILURE(status)) {
    split = folded;
  } else {
    split.resize(static_cast<std::size_t>(length));
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < split.size(); ++i) {
    char32_t c = split[i];
    // Testing one unit is enough, since the ranges contain no surrogates. "é" was split into "e"
    // and U+0301, and only the "e" is kept.
    if (is_left_out_mark(split[i])) continue;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < split.size() && split[i + 1] >= 0xDC00 &&
        split[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (split[i + 1] - 0xDC00);
      ++i;
    }
    detail::append_wtf8(out, c);
  }
  return out;
}

}  // namespace tickwell
