// Eight bytes at a time, for the JSON reader and writer: a word loaded with
// its first byte lowest on any byte order, and the bytes of a word that a
// JSON string cannot carry as they are.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tickwell::detail {

inline constexpr std::uint64_t WORD_ONES = 0x0101010101010101ULL;
inline constexpr std::uint64_t WORD_HIGH = 0x8080808080808080ULL;

constexpr std::uint64_t byte_swap(std::uint64_t v) {
  std::uint64_t out = 0;
  for (int i = 0; i < 8; ++i) out |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
  return out;
}

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = byte_swap(v);
  return v;
}

// The high bit of each zero byte of x (and maybe of bytes above one: only the
// lowest flag is exact).
constexpr std::uint64_t zero_bytes(std::uint64_t x) { return (x - WORD_ONES) & ~x & WORD_HIGH; }

// The high bit of each byte of a word (see load8) that is a quote, a
// backslash, a control character or not ASCII, and, when `del` is set,
// U+007F. Bytes above a flagged one may be flagged falsely (borrows), so only
// the lowest flag is exact.
constexpr std::uint64_t special_bytes(std::uint64_t v, bool del = false) {
  std::uint64_t flags = zero_bytes(v ^ (WORD_ONES * '"')) | zero_bytes(v ^ (WORD_ONES * '\\')) |
                        ((v - WORD_ONES * 0x20) & ~v & WORD_HIGH) | (v & WORD_HIGH);
  if (del) flags |= zero_bytes(v ^ (WORD_ONES * 0x7F));
  return flags;
}

}  // namespace tickwell::detail
