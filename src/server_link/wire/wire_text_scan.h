// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding the terminator of a wire text and telling whether the text is plain ASCII, in one
// pass: the decoder's hot path (a busy monitor brings millions of URL texts).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wire_detail {

struct TTextEnd {
  std::size_t Length = 0;  // bytes before the terminator (all n bytes when there is none)
  bool Found = false;      // a terminator lies within the n bytes
  bool Ascii = true;       // no byte of the text is 0x80 or above
};

// Reads only the n bytes at p.
inline TTextEnd FindTextEnd(const std::uint8_t* p, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;  // every byte passed so far, or-ed together: its top bits tell non-ASCII
    auto load = [p](std::size_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    };
    auto mask = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
    auto result = [&](std::size_t start, unsigned zeros, unsigned highs) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(zeros));
      const bool ascii = mask(seen) == 0 && (highs & ((1u << at) - 1)) == 0;
      return TTextEnd{start + at, true, ascii};
    };
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      const __m128i a = load(i), b = load(i + 16);
      const __m128i za = _mm_cmpeq_epi8(a, zero), zb = _mm_cmpeq_epi8(b, zero);
      if (mask(_mm_or_si128(za, zb)))
        return result(i, mask(za) | mask(zb) << 16, mask(a) | mask(b) << 16);
      seen = _mm_or_si128(seen, _mm_or_si128(a, b));
    }
    // Under 32 bytes left: at most two blocks, the last one ending at n. Bytes seen twice are
    // text bytes already known to be non-zero, so they change nothing.
    while (i < n) {
      const std::size_t start = std::min(i, n - 16);
      const __m128i block = load(start);
      const unsigned zeros = mask(_mm_cmpeq_epi8(block, zero));
      if (zeros) return result(start, zeros, mask(block));
      seen = _mm_or_si128(seen, block);
      i = start + 16;
    }
    return {n, false, mask(seen) == 0};
  }
#endif
  unsigned high = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) return {i, true, high == 0};
    high |= p[i] & 0x80u;
  }
  return {n, false, high == 0};
}

}  // namespace wire_detail
