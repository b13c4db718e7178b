#pragma once
// Deflate on several cores into one raw deflate stream, as pigz does: the
// input is cut into blocks, each block is compressed on its own with the
// last 32 KiB before it as the preset dictionary (so the matches it finds
// are those of one long stream) and ended with a sync flush on a byte
// boundary, so that the blocks' outputs joined in order are one stream. The
// CRC-32 of the whole comes from the blocks' CRCs (crc32_combine).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DeflateOutcome {
  uint64_t in_size = 0;   // bytes read
  uint64_t out_size = 0;  // bytes of raw deflate written
  uint32_t crc = 0;       // CRC-32 of the input
};

struct DeflateOptions {
  int level = 6;
  int workers = 0;  // 0: the machine's cores, at most eight
  // Input bytes per block: enough blocks to keep every core busy to the end
  // of a small pack, each still large enough to deflate as well as one stream.
  std::size_t block_size = 256 * 1024;
  // Each block inflated again by its worker and compared with what it was
  // made from; a block that does not give it back fails the deflate (EIO).
  bool check = false;
};

// Compresses `in_fd` (a regular file, from offset 0 to its length when
// called) into `out_fd` at its current position. Fails with errno set and
// returns false on a read or write failure.
bool ParallelDeflate(int in_fd, int out_fd, const DeflateOptions& options, DeflateOutcome& outcome);

// The deflater of one block of such a stream, for callers that cut the input
// themselves (one per thread, reused from block to block).
class BlockDeflater {
 public:
  // Throws std::bad_alloc when zlib finds no memory.
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Appends the deflate of `input` to `out`, matching back into the last
  // 32 KiB of `dictionary` (the input just before it). A block that is not
  // `last` ends in a sync flush; the last one ends the stream.
  void Deflate(std::string_view dictionary, std::string_view input, bool last, std::string& out);

 private:
  void* stream_;
};

// The inflater of one block of such a stream (one per thread, reused).
class BlockInflater {
 public:
  // Throws std::bad_alloc when zlib finds no memory.
  BlockInflater();
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // True when `deflated`, inflated with the last 32 KiB of `dictionary` as
  // the bytes before it, gives exactly `expected` and, for the `last` block,
  // ends the stream there.
  bool GivesBack(std::string_view dictionary, std::string_view deflated, bool last, std::string_view expected);

 private:
  void* stream_;
  std::string out_;
};

// CRC-32 of `bytes` following `crc` (the CRC of the bytes before them).
uint32_t Crc32(uint32_t crc, std::string_view bytes);
// The CRC-32 of two pieces joined, from theirs and the second's length.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t second_length);

// Ends a stream whose blocks all ended in a sync flush: an empty final block.
inline constexpr std::string_view kDeflateStreamEnd{"\x03\x00", 2};
