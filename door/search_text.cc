#include "door/search_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Builds the search text into `out` without allocating: the statistics run
// this once per record over the whole database.
void FillSearchText(const char* record, char* out) {
  // Fixed offsets and widths (record/sighting_record.cc's table), so that the
  // copies are a few plain moves.
  std::memcpy(out, record + 25, 10);  // DateSighted
  out[10] = ' ';
  std::memcpy(out + 11, record, 25);  // Shape
  out[36] = ' ';
  std::memcpy(out + 37, record + 80, 5);  // Hynek
  out[42] = ' ';
  std::memcpy(out + 43, record + 60, 10);  // State
}

}  // namespace

std::string SearchText(const SightingRecord& record) {
  std::string text(kSearchTextLength, ' ');
  FillSearchText(record.bytes.data(), text.data());
  return text;
}

bool MatchesSearch(const SightingRecord& record, std::string_view word) {
  return SearchMatcher(word).Matches(record.bytes.data());
}

SearchMatcher::SearchMatcher(std::string_view word) : word_(word) {
#if defined(__SSE2__)
  const std::size_t m = word_.size();
  if (m == 0 || word_ == " ") {
    sift_ = Sift::kEvery;  // the search text always holds blanks
    return;
  }
  if (m > kSearchTextLength) {
    sift_ = Sift::kNone;
    return;
  }
  // The first pair of adjacent bytes that are not blanks, or else the first
  // such byte; a word of blanks only gets the whole test.
  std::size_t at = 0;
  while (at + 1 < m && (word_[at] == ' ' || word_[at + 1] == ' ')) ++at;
  const bool pair = at + 1 < m;
  if (!pair) {
    at = word_.find_first_not_of(' ');
    if (at == std::string::npos) return;
  }
  sift_ = pair ? Sift::kPair : Sift::kByte;
  sift_exact_ = m == (pair ? 2u : 1u);
  sift_at_ = static_cast<int>(at);
  first_ = _mm_set1_epi8(word_[at]);
  second_ = _mm_set1_epi8(pair ? word_[at + 1] : 0);
  // Where the four fields lie in the record (record/sighting_record.cc).
  struct Span {
    int at, width;
  };
  constexpr Span kFields[] = {{0, 25}, {25, 10}, {60, 10}, {80, 5}};
  const int reach = pair ? 1 : 0;  // the pair's second byte must lie in the same field
  for (int k = 0; k < kPieces; ++k) {
    alignas(16) char lanes[16] = {};
    for (int i = 0; i < 16; ++i) {
      const int p = kPieceAt[k] + i;
      for (const Span& f : kFields)
        if (p >= f.at && p + reach < f.at + f.width) lanes[i] = static_cast<char>(0xFF);
    }
    keep_[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
  }
#endif
}

#if defined(__SSE2__)
namespace {

// Bits of the positions in `bytes` (16 of them) that hold `c`.
inline uint32_t EqualMask(const char* bytes, __m128i c) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
}

// The positions of the search text that hold `c`, one bit each, found on
// the record's bytes where they lie: date at 25, shape at 0, Hynek at 80,
// state at 60, and the three blanks between them.
inline uint64_t TextMask(const char* record, char byte) {
  const __m128i c = _mm_set1_epi8(byte);
  const uint64_t front = static_cast<uint64_t>(EqualMask(record, c)) |
                         static_cast<uint64_t>(EqualMask(record + 16, c)) << 16 |
                         static_cast<uint64_t>(EqualMask(record + 32, c)) << 32;
  const uint64_t state = EqualMask(record + 60, c);
  const uint64_t hynek = EqualMask(record + 80, c);
  const uint64_t blanks = byte == ' ' ? (uint64_t{1} << 10 | uint64_t{1} << 36 | uint64_t{1} << 42) : 0;
  return ((front >> 25) & 0x3FF) | ((front & 0x1FFFFFF) << 11) | ((hynek & 0x1F) << 37) |
         ((state & 0x3FF) << 43) | blanks;
}

}  // namespace
#endif

#if defined(__SSE2__)
bool SearchMatcher::MatchesWhereSifted(const char* record) const {
  const Lanes found = sift_ == Sift::kPair ? FoundPair(record) : Found(record);
  const int m = static_cast<int>(word_.size());
  std::array<char, kSearchTextLength> text;
  bool filled = false;
  for (int k = 0; k < kPieces; ++k) {
    for (auto lanes = static_cast<uint32_t>(_mm_movemask_epi8(found.piece[k])); lanes != 0;
         lanes &= lanes - 1) {
      // The place in the search text of the record's byte there (the text
      // holds date, shape, Hynek, state; the record shape, date, state, Hynek).
      const int p = kPieceAt[k] + __builtin_ctz(lanes);
      const int in_text = p < 25 ? p + 11 : p < 35 ? p - 25 : p < 70 ? p - 17 : p - 43;
      const int start = in_text - sift_at_;
      if (start < 0 || start + m > static_cast<int>(kSearchTextLength)) continue;
      if (!filled) FillSearchText(record, text.data());
      filled = true;
      int i = 0;
      while (i < m &&
             text[static_cast<std::size_t>(start + i)] == word_[static_cast<std::size_t>(i)])
        ++i;
      if (i == m) return true;
    }
  }
  return false;
}
#endif

bool SearchMatcher::MatchesWhole(const char* record) const {
  const std::size_t m = word_.size();
  if (m == 0) return true;
  if (m > kSearchTextLength) return false;
#if defined(__SSE2__)
  const std::size_t positions = kSearchTextLength - m + 1;  // 1..53
  uint64_t candidates = TextMask(record, word_.front()) & (TextMask(record, word_.back()) >> (m - 1)) &
                        ((uint64_t{1} << positions) - 1);
  if (candidates == 0) return false;
  if (m <= 2) return true;
  std::array<char, kSearchTextLength> text;
  FillSearchText(record, text.data());
  do {
    const std::size_t p = static_cast<std::size_t>(__builtin_ctzll(candidates));
    if (std::memcmp(text.data() + p + 1, word_.data() + 1, m - 2) == 0) return true;
    candidates &= candidates - 1;
  } while (candidates != 0);
  return false;
#else
  std::array<char, kSearchTextLength> text;
  FillSearchText(record, text.data());
  return std::string_view(text.data(), kSearchTextLength).find(word_) != std::string_view::npos;
#endif
}
