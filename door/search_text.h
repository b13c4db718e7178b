#pragma once
// The global search and the percentage statistics look for a word in four
// fields of each record: date, shape, Hynek classification and state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "records/sighting_record.h"

// DateSighted + " " + Shape + " " + Hynek + " " + State, padding included.
constexpr std::size_t kSearchTextLength = 10 + 1 + 25 + 1 + 5 + 1 + 10;
std::string SearchText(const SightingRecord& record);

// True when `word` occurs anywhere in the record's search text, byte for
// byte; the empty word matches every record.
bool MatchesSearch(const SightingRecord& record, std::string_view word);

// The same test on a record's raw 207 bytes, made for the full pass. Most
// words are sifted first: a pair of adjacent bytes of the word that are not
// blanks can only lie inside one field, so it is looked for at every place
// of the four fields at once, in the record where they lie, and most records
// are let go after a few compares; for a word of one or two such bytes that
// is the whole test. A record that passes the sift has the word compared
// where the pair was found. Words of blanks only get the whole test: the
// word's first and last bytes at every position of the search text at once,
// and the positions where both agree compared whole. Holds a copy of the
// word; Matches only reads, so one matcher serves several threads.
class SearchMatcher {
 public:
  explicit SearchMatcher(std::string_view word);
  // Inline (forced: the compiler's budget at -O2 leaves it a call), for the
  // per-record loop of a pass.
  [[gnu::always_inline]] bool Matches(const char* record) const {
#if defined(__SSE2__)
    switch (sift_) {
      case Sift::kEvery: return true;
      case Sift::kNone: return false;
      case Sift::kByte:
        if (!Sifted(Found(record))) return false;
        return sift_exact_ || MatchesWhereSifted(record);
      case Sift::kPair:
        if (!Sifted(FoundPair(record))) return false;
        return sift_exact_ || MatchesWhereSifted(record);
      case Sift::kWhole: break;
    }
#endif
    return MatchesWhole(record);
  }

 private:
  bool MatchesWhole(const char* record) const;

#if defined(__SSE2__)
  // The five 16-byte pieces of a record that hold the four fields: shape
  // and date at 0-34, state at 60, Hynek at 80.
  static constexpr int kPieces = 5;
  static constexpr int kPieceAt[kPieces] = {0, 16, 32, 60, 80};
  enum class Sift : uint8_t { kEvery, kNone, kByte, kPair, kWhole };
  struct Lanes {
    __m128i piece[kPieces];
  };

  static __m128i Piece(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  // Per piece, the lanes where the sifted byte (or pair) lies in a field.
  // Written out piece by piece: at -O2 a loop here is not unrolled and the
  // lanes would go through memory.
  [[gnu::always_inline]] __m128i FoundIn(const char* record, int k) const {
    return _mm_and_si128(keep_[k], _mm_cmpeq_epi8(Piece(record + kPieceAt[k]), first_));
  }
  [[gnu::always_inline]] __m128i PairIn(const char* record, int k) const {
    return _mm_and_si128(FoundIn(record, k),
                         _mm_cmpeq_epi8(Piece(record + kPieceAt[k] + 1), second_));
  }
  [[gnu::always_inline]] Lanes Found(const char* record) const {
    return {{FoundIn(record, 0), FoundIn(record, 1), FoundIn(record, 2), FoundIn(record, 3),
             FoundIn(record, 4)}};
  }
  [[gnu::always_inline]] Lanes FoundPair(const char* record) const {
    return {{PairIn(record, 0), PairIn(record, 1), PairIn(record, 2), PairIn(record, 3),
             PairIn(record, 4)}};
  }
  [[gnu::always_inline]] static bool Sifted(const Lanes& found) {
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(found.piece[0], found.piece[1]),
                                                  _mm_or_si128(found.piece[2], found.piece[3])),
                                     found.piece[4]);
    return _mm_movemask_epi8(any) != 0;
  }
  bool MatchesWhereSifted(const char* record) const;

  __m128i first_, second_;  // the sifted bytes, in every lane
  __m128i keep_[kPieces];   // per piece: 0xFF where the byte (or the pair) lies inside one field
  Sift sift_ = Sift::kWhole;
  bool sift_exact_ = false;  // the sift is the whole test
  int sift_at_ = 0;          // where the sifted byte (or pair) lies in the word
#endif
  std::string word_;
};
