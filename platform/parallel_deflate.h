#pragma once
// Deflate on several cores into one raw deflate stream, as pigz does: the
// input is cut into blocks, each block is compressed on its own with the
// last 32 KiB before it as the preset dictionary (so the matches it finds
// are those of one long stream) and ended with a sync flush on a byte
// boundary, so that the blocks' outputs joined in order are one stream. The
// CRC-32 of the whole comes from the blocks' CRCs (crc32_combine).
#include <cstddef>
#include <cstdint>

struct DeflateOutcome {
  uint64_t in_size = 0;   // bytes read
  uint64_t out_size = 0;  // bytes of raw deflate written
  uint32_t crc = 0;       // CRC-32 of the input
};

struct DeflateOptions {
  int level = 6;
  int workers = 0;                       // 0: the machine's cores, at most eight
  std::size_t block_size = 1024 * 1024;  // input bytes per block
};

// Compresses `in_fd` (a regular file, from offset 0 to its length when
// called) into `out_fd` at its current position. Fails with errno set and
// returns false on a read or write failure.
bool ParallelDeflate(int in_fd, int out_fd, const DeflateOptions& options, DeflateOutcome& outcome);
