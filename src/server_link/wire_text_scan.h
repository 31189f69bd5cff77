#pragma once
// Finding the terminator of a wire text and telling whether the text is plain ASCII, in one
// pass: the decoder's hot path (a busy monitor brings millions of URL texts).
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

inline TTextEnd FindTextEnd(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  unsigned high = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // 32 bytes a step while no terminator is in sight; the step that holds it is resolved below.
  __m128i highs32 = zero;
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)))) break;
    highs32 = _mm_or_si128(highs32, _mm_or_si128(a, b));
  }
  high |= static_cast<unsigned>(_mm_movemask_epi8(highs32));
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
    const unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (zeros) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(zeros));
      high |= highs & ((1u << at) - 1);
      return {i + at, true, high == 0};
    }
    high |= highs;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == 0) return {i, true, high == 0};
    high |= p[i] & 0x80u;
  }
  return {n, false, high == 0};
}

}  // namespace wire_detail
