#include "platform/parallel_deflate.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

namespace {

std::string Inflate(const std::string& raw) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  std::string out;
  std::vector<unsigned char> buf(1 << 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = buf.data();
    z.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END) << "the blocks joined are not one whole stream";
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  return out;
}

}  // namespace

// The blocks' outputs joined must be one stream that inflates to the input,
// with the CRC-32 of the whole, whatever the number of blocks and workers:
// empty, shorter than a block, exactly one block, many blocks with matches
// reaching back across their boundaries, incompressible bytes.
TEST(ParallelDeflate, OneStreamOfTheWholeInput) {
  std::mt19937 rng(1);
  std::string text;
  while (text.size() < 700000) text += "SIGHTING " + std::to_string(rng() % 5000) + " OVER THE RIDGE\r\n";
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string inputs[] = {"", "x", text.substr(0, 32768), text, noise + text};
  for (const std::string& input : inputs) {
    for (int workers : {1, 3, 8}) {
      for (std::size_t block : {std::size_t{32768}, std::size_t{100000}, std::size_t{1} << 20}) {
        const bool check = workers != 1;  // the check passes what it must
        SCOPED_TRACE(testing::Message() << input.size() << " bytes, " << workers << " workers, blocks of " << block);
        ScratchDir dir;
        WriteWholeFile(dir.File("in"), input);
        const int in = open(dir.File("in").c_str(), O_RDONLY);
        const int out = open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        DeflateOptions options;
        options.workers = workers;
        options.block_size = block;
        options.check = check;
        DeflateOutcome outcome;
        ASSERT_TRUE(ParallelDeflate(in, out, options, outcome));
        close(in);
        close(out);
        const std::string raw = ReadWholeFile(dir.File("out"));
        EXPECT_EQ(outcome.in_size, input.size());
        EXPECT_EQ(outcome.out_size, raw.size());
        EXPECT_EQ(outcome.crc, crc32(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())));
        EXPECT_TRUE(Inflate(raw) == input);
      }
    }
  }
}

TEST(ParallelDeflate, AWriteFailureIsReported) {
  ScratchDir dir;
  WriteWholeFile(dir.File("in"), std::string(200000, 'a'));
  const int in = open(dir.File("in").c_str(), O_RDONLY);
  const int out = open(dir.File("in").c_str(), O_RDONLY);  // not open for writing
  DeflateOutcome outcome;
  EXPECT_FALSE(ParallelDeflate(in, out, DeflateOptions{}, outcome));
  EXPECT_EQ(errno, EBADF);
  close(in);
  close(out);
}

// Blocks deflated apart, each with the text before it as its dictionary and a
// sync flush, then the stream's end: one stream of the whole, whatever the cut
// (pieces shorter than the dictionary, an empty piece, no piece at all), and
// the CRC of the whole from the pieces'. Ending the last block itself gives
// the same text.
TEST(ParallelDeflate, BlocksDeflatedApartJoinIntoOneStream) {
  std::mt19937 rng(2);
  std::string text;
  while (text.size() < 300000) text += "CARD " + std::to_string(rng() % 900) + " \xB3 SAUCER OVER THE RIDGE\r\n";
  const std::vector<std::vector<std::size_t>> cuts = {
      {}, {0}, {text.size()}, {1000, 1000, 5000}, {40000, 100000, 100001, 250000}, {32768, 65536, 98304}};
  for (const auto& cut : cuts) {
    for (bool end_with_last : {false, true}) {
      SCOPED_TRACE(testing::Message() << cut.size() << " cuts" << (end_with_last ? ", the last block ends it" : ""));
      std::vector<std::size_t> bounds = {0};
      bounds.insert(bounds.end(), cut.begin(), cut.end());
      if (!cut.empty()) bounds.push_back(text.size());
      const std::string input = cut.empty() ? std::string() : text;
      BlockDeflater deflater(6);
      std::string raw;
      uint32_t crc = 0;
      const std::size_t pieces = bounds.size() - 1;
      for (std::size_t i = 0; i < pieces; ++i) {
        const std::string_view piece = std::string_view(input).substr(bounds[i], bounds[i + 1] - bounds[i]);
        const bool last = end_with_last && i + 1 == pieces;
        deflater.Deflate(std::string_view(input).substr(0, bounds[i]), piece, last, raw);
        crc = Crc32Combine(crc, Crc32(0, piece), piece.size());
      }
      if (!end_with_last || pieces == 0) raw += kDeflateStreamEnd;
      EXPECT_TRUE(Inflate(raw) == input);
      EXPECT_EQ(crc, Crc32(0, input));
    }
  }
}

// The check of one block: only the very bytes it was made from, inflated
// from the very text before it, and the end of the stream only where the
// block ends it.
TEST(ParallelDeflate, ABlockGivesBackOnlyWhatItWasMadeFrom) {
  std::mt19937 rng(3);
  std::string text;
  while (text.size() < 200000) text += "SAUCER " + std::to_string(rng() % 300) + " OVER THE RIDGE\r\n";
  const std::string_view before = std::string_view(text).substr(0, 100000);
  const std::string_view block = std::string_view(text).substr(100000);
  BlockDeflater deflater(6);
  std::string middle, last;
  deflater.Deflate(before, block, false, middle);
  deflater.Deflate(before, block, true, last);
  std::string changed(block);
  changed[changed.size() / 2] ^= 1;
  std::string other_before(before);
  std::shuffle(other_before.end() - 32768, other_before.end(), rng);
  struct Case {
    const char* what;
    std::string_view dictionary, deflated;
    bool last;
    std::string_view expected;
    bool gives_back;
  };
  const Case cases[] = {
      {"a middle block", before, middle, false, block, true},
      {"the last block", before, last, true, block, true},
      {"a byte changed", before, middle, false, changed, false},
      {"one byte short", before, middle, false, block.substr(1), false},
      {"one byte more", before, middle, false, std::string(block) + "x", false},
      {"its bytes cut short", before, std::string_view(middle).substr(0, middle.size() - 6), false, block, false},
      {"another text before it", other_before, middle, false, block, false},
      {"a middle block taken for the end", before, middle, true, block, false},
      {"the end taken for a middle block", before, last, false, block, false},
  };
  BlockInflater inflater;
  for (const Case& c : cases) {
    EXPECT_EQ(inflater.GivesBack(c.dictionary, c.deflated, c.last, c.expected), c.gives_back) << c.what;
  }
}
