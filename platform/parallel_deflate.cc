/*
 * Compresses a file into one raw deflate stream with several threads. Workers claim block numbers,
 * read each block with the 32 KiB before it as dictionary, compress it and can inflate it again as
 * a check; the calling thread writes the results in file order and combines their CRCs. The two
 * sides meet in a ring of slots guarded by one mutex, where a worker may claim a block only once
 * its slot is free. BlockDeflater and BlockInflater each hold one zlib stream that is reset for
 * every block.
 */
#include "platform/parallel_deflate.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/quiet_thread.h"

namespace {

// Deflate cannot refer back further than 32 KiB, so a longer dictionary would gain nothing.
constexpr std::size_t kDictionary = 32 * 1024;

// Reads exactly `size` bytes at `offset`, or fails.
bool ReadExactly(int fd, unsigned char* out, std::size_t size, uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    // pread takes its own offset, so the workers can share one descriptor without moving a common
    // file position.
    const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A read that returns 0 sets no errno, so one is set for the caller.
      errno = EIO;  // the file was cut short while we read it
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The result of one block. A worker fills it without the lock and then sets done under it; the
// writer clears done once the output is written.
struct Slot {
  bool done = false;
  bool failed = false;
  int error = 0;
  uint32_t crc = 0;
  std::size_t in_size = 0;
  std::string out;
};

}  // namespace

BlockDeflater::BlockDeflater(int level) : stream_(new z_stream{}) {
  auto* z = static_cast<z_stream*>(stream_);
  // zlib's default memory level (as gzip and pigz use): its shorter deflate
  // blocks follow the listing's changing text with fresher Huffman codes,
  // which comes out smaller than libzip's level 9 on this kind of text.
  if (deflateInit2(z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    // The destructor does not run when a constructor throws, so the stream is freed here.
    delete z;
    throw std::bad_alloc();
  }
}

BlockDeflater::~BlockDeflater() {
  auto* z = static_cast<z_stream*>(stream_);
  deflateEnd(z);
  delete z;
}

// Appends one block to out. Blocks made with last false end on a byte boundary without an end
// mark, so they can be joined as they are, and the one made with last true closes the stream.
void BlockDeflater::Deflate(std::string_view dictionary, std::string_view input, bool last, std::string& out) {
  auto* z = static_cast<z_stream*>(stream_);
  deflateReset(z);
  // Keeps the tail, the bytes nearest to the input.
  if (dictionary.size() > kDictionary) dictionary.remove_prefix(dictionary.size() - kDictionary);
  if (!dictionary.empty())
    deflateSetDictionary(z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  const std::size_t start = out.size();
  // Text deflates to a small part of itself: start with room for an eighth
  // and grow as needed, rather than clear the whole bound for every block.
  std::size_t room = std::min<std::size_t>(input.size() / 8, UINT_MAX / 2) + 4096;
  // What out already held stays in front. For 131072 bytes of input the first room is 16384 + 4096
  // = 20480.
  out.resize(start + room);
  z->next_out = reinterpret_cast<Bytef*>(out.data() + start);
  z->avail_out = static_cast<uInt>(room);
  for (;;) {
    // Fed in pieces zlib can count; the flush comes with the last piece.
    const std::size_t piece = std::min<std::size_t>(input.size(), UINT_MAX);
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z->avail_in = static_cast<uInt>(piece);
    const bool final_piece = piece == input.size();
    const int flush = !final_piece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    const int rc = deflate(z, flush);
    // avail_in is what zlib left untaken; it is offered again in the next round.
    input.remove_prefix(piece - z->avail_in);
    // After a sync flush, a completely full buffer may mean that output is still waiting inside
    // zlib, so only room left over proves the flush complete.
    const bool flushed = final_piece && (last ? rc == Z_STREAM_END : z->avail_out > 0 && z->avail_in == 0);
    if (flushed) break;
    // zlib stops short with room left only on a broken stream.
    if (final_piece && z->avail_out > 0) throw std::logic_error("deflate stopped short");
    if (z->avail_out == 0) {
      const std::size_t used = out.size() - start;
      // Doubles the space: 20480 bytes used become 40960 in all. The cap keeps the count within
      // zlib's uInt.
      room = std::min<std::size_t>(used, UINT_MAX / 2);
      out.resize(out.size() + room);
      // The resize may have moved the string, so the old pointer cannot be used again.
      z->next_out = reinterpret_cast<Bytef*>(out.data() + start + used);
      z->avail_out = static_cast<uInt>(room);
    }
  }
  out.resize(out.size() - z->avail_out);
}

BlockInflater::BlockInflater() : stream_(new z_stream{}) {
  auto* z = static_cast<z_stream*>(stream_);
  // Negative window bits mean raw deflate without header or checksum, as BlockDeflater makes it.
  if (inflateInit2(z, -MAX_WBITS) != Z_OK) {
    delete z;
    throw std::bad_alloc();
  }
}

BlockInflater::~BlockInflater() {
  auto* z = static_cast<z_stream*>(stream_);
  inflateEnd(z);
  delete z;
}

// Inflates one block and compares it with the text it came from. The dictionary and last must be
// those given to Deflate, or a good block will not match.
bool BlockInflater::GivesBack(std::string_view dictionary, std::string_view deflated, bool last,
                              std::string_view expected) {
  auto* z = static_cast<z_stream*>(stream_);
  // Blocks beyond zlib's counts are never made here.
  if (deflated.size() > UINT_MAX / 2 || expected.size() > UINT_MAX / 2) return false;
  if (inflateReset(z) != Z_OK) return false;
  if (dictionary.size() > kDictionary) dictionary.remove_prefix(dictionary.size() - kDictionary);
  if (!dictionary.empty() &&
      inflateSetDictionary(z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK)
    return false;
  // One byte more than expected: a stream that gives more does not match.
  out_.resize(expected.size() + 1);
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z->avail_in = static_cast<uInt>(deflated.size());
  z->next_out = reinterpret_cast<Bytef*>(out_.data());
  z->avail_out = static_cast<uInt>(out_.size());
  const int rc = inflate(z, Z_SYNC_FLUSH);
  const std::size_t made = out_.size() - z->avail_out;
  // All input must be used, the length must be exact, and the end mark must be there for the last
  // block and absent for the others, since one in the middle would cut the joined stream short.
  if (z->avail_in != 0 || made != expected.size() || (last ? rc != Z_STREAM_END : rc != Z_OK))
    return false;
  return expected.empty() || std::memcmp(out_.data(), expected.data(), expected.size()) == 0;
}

// Continues from crc, with 0 to start, so a text can be summed in parts.
uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  uLong c = crc;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), UINT_MAX);
    c = crc32(c, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return static_cast<uint32_t>(c);
}

// Gives the CRC of two joined texts from their CRCs and the length of the second, without reading
// the bytes again.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t second_length) {
  return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(second_length)));
}

// On failure it returns false with errno set, and out_fd may already hold the blocks written
// before it.
bool ParallelDeflate(int in_fd, int out_fd, const DeflateOptions& options, DeflateOutcome& outcome) {
  struct stat st;
  if (fstat(in_fd, &st) != 0) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // With blocks of at least 32 KiB, each one after the first has a full dictionary before it.
  const std::size_t block = std::max<std::size_t>(options.block_size, kDictionary);
  // Rounded up: 300000 bytes in blocks of 131072 make 3. An empty file still gets one block, which
  // writes the end mark of the stream.
  const uint64_t blocks = std::max<uint64_t>(1, (size + block - 1) / block);
  // hardware_concurrency may answer 0 when it does not know. The limit of 8 does not bind a count
  // given in the options.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const int workers =
      static_cast<int>(std::min<uint64_t>(blocks, options.workers > 0 ? static_cast<unsigned>(options.workers) : cores));
  // Blocks compressed ahead of the writer, which bounds the memory used.
  const uint64_t window = static_cast<uint64_t>(2 * workers);
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable room, block_done;
  // These four are shared by the workers and the writer and are guarded by mutex.
  uint64_t next_claim = 0, written = 0;
  bool stop = false;
  int worker_error = 0;

  // Runs until no block is left or stop is set. Each worker has its own zlib streams and input
  // buffer, so the slow part needs no lock.
  auto worker = [&] {
    std::unique_ptr<BlockDeflater> deflater;
    std::unique_ptr<BlockInflater> inflater;
    try {
      deflater = std::make_unique<BlockDeflater>(options.level);
      if (options.check) inflater = std::make_unique<BlockInflater>();
    } catch (const std::bad_alloc&) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        // One worker that cannot be set up stops the whole run; the writer then picks up
        // worker_error.
        stop = true;
        worker_error = ENOMEM;
      }
      block_done.notify_all();
      room.notify_all();
      return;
    }
    // No larger than the input needs: a one-record file is packed often.
    std::vector<char> in(kDictionary + static_cast<std::size_t>(std::min<uint64_t>(block, size)));
    for (;;) {
      uint64_t b;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Block b shares a slot with block b - window, so it must wait until that one is written.
        // With 4 workers the window is 8, and block 8 can be claimed once block 0 is out of slot
        // 0.
        room.wait(lock, [&] { return stop || next_claim >= blocks || next_claim < written + window; });
        if (stop || next_claim >= blocks) break;
        b = next_claim++;
      }
      Slot& slot = slots[b % window];
      const uint64_t start = b * block;
      const std::size_t length = static_cast<std::size_t>(std::min<uint64_t>(block, size - std::min(size, start)));
      const std::size_t dictionary = static_cast<std::size_t>(std::min<uint64_t>(kDictionary, start));
      // Dictionary and text lie next to each other in the file, so one read gets both. Block 1 of
      // 131072 bytes starts reading at 131072 - 32768 = 98304.
      bool ok = ReadExactly(in_fd, reinterpret_cast<unsigned char*>(in.data()), dictionary + length,
                            start - dictionary);
      int error = ok ? 0 : errno;
      if (ok) {
        const std::string_view before(in.data(), dictionary);
        const std::string_view text(in.data() + dictionary, length);
        const bool last = b + 1 == blocks;
        slot.out.clear();
        deflater->Deflate(before, text, last, slot.out);
        slot.crc = Crc32(0, text);
        slot.in_size = length;
        if (inflater && !inflater->GivesBack(before, slot.out, last, text)) {
          ok = false;
          error = EIO;
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.failed = !ok;
        slot.error = error;
        slot.done = true;
      }
      // Only the writer waits on this condition, so waking one thread is enough.
      block_done.notify_one();
    }
  };

  std::vector<std::thread> threads;
  if (blocks == 1) {
    // Cannot block: the window is at least 2, so block 0 is claimed at once, and its slot is done
    // before the writing loop starts.
    worker();  // a small file: not worth a thread
  } else {
    for (int w = 0; w < workers; ++w) threads.push_back(QuietThread(worker));
  }
  bool ok = true;
  int error = 0;
  outcome = DeflateOutcome{};
  // Strictly in file order, because each block's dictionary is the text before it and the CRCs are
  // combined from front to back.
  for (uint64_t b = 0; b < blocks && ok; ++b) {
    Slot& slot = slots[b % window];
    {
      std::unique_lock<std::mutex> lock(mutex);
      block_done.wait(lock, [&] { return slot.done || stop; });
      // Woken by stop with nothing in the slot, so the block may never come.
      if (!slot.done) {
        ok = false;
        error = worker_error;
        break;
      }
    }
    // Read without the lock: once done is set, no worker touches this slot until written moves on.
    if (slot.failed) {
      ok = false;
      error = slot.error;
      break;
    }
    if (!WriteAll(out_fd, reinterpret_cast<const unsigned char*>(slot.out.data()), slot.out.size())) {
      ok = false;
      error = errno;
      break;
    }
    outcome.crc = static_cast<uint32_t>(crc32_combine(outcome.crc, slot.crc, static_cast<z_off_t>(slot.in_size)));
    outcome.in_size += slot.in_size;
    outcome.out_size += slot.out.size();
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Cleared in the same locked step that advances written. Otherwise the writer could take
      // this old output for the block that uses the slot next.
      slot.done = false;
      ++written;
    }
    room.notify_one();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set after success too, to release workers still waiting for room.
    stop = true;
  }
  room.notify_all();
  // The workers use this function's locals by reference, so they must have ended before it
  // returns.
  for (auto& t : threads) t.join();
  // Set last, since the unlocking and joining above may have changed errno.
  if (!ok) errno = error;
  return ok;
}
