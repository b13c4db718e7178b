#include "records/record_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "platform/dos_name.h"
#include "records/record_io.h"

namespace {

// The file as one pass sees it: opened once, counted once.
struct ScanFile {
  explicit ScanFile(const std::string& path)
      : resolved(ResolveDosName(path)), fd(OpenRecordFile(resolved, false)),
        count(RecordsInLength(RecordFileLength(fd.get(), resolved))) {}
  std::string resolved;
  RecordFd fd;
  int32_t count;
};

int32_t BlockRecords(const ScanOptions& options) { return std::max<int32_t>(1, options.block_records); }

int Workers(const ScanOptions& options, int64_t blocks) {
  const int wanted = options.workers > 0 ? options.workers : ScanWorkers();
  return static_cast<int>(std::clamp<int64_t>(blocks, 1, wanted));
}

// Reads block `b` into `buffer`, after up to `lead` records before it;
// returns the block with the records that exist (fewer only when the file was
// cut short meanwhile).
RecordBlock ReadBlock(const ScanFile& file, int32_t per_block, int32_t lead, int64_t b, std::vector<char>& buffer) {
  RecordBlock block;
  block.first = static_cast<int32_t>(b * per_block + 1);
  block.lead = std::min<int32_t>(lead, block.first - 1);
  const int32_t wanted = std::min<int32_t>(per_block, file.count - block.first + 1) + block.lead;
  const std::size_t bytes = static_cast<std::size_t>(wanted) * kRecordSize;
  const std::size_t got =
      ReadAt(file.fd.get(), buffer.data(), bytes,
             static_cast<int64_t>(block.first - 1 - block.lead) * static_cast<int64_t>(kRecordSize), file.resolved);
  const std::size_t lead_bytes = static_cast<std::size_t>(block.lead) * kRecordSize;
  if (got < lead_bytes) {
    // Cut short before the block even begins: it has no records.
    block.lead = 0;
    block.count = 0;
    block.bytes = buffer.data();
    return block;
  }
  block.count = static_cast<int32_t>((got - lead_bytes + kRecordSize - 1) / kRecordSize);
  // The end of a trailing fragment reads as zero bytes.
  std::memset(buffer.data() + got, 0, lead_bytes + static_cast<std::size_t>(block.count) * kRecordSize - got);
  block.bytes = buffer.data() + lead_bytes;
  return block;
}

std::size_t BufferSize(int32_t per_block, int32_t lead) {
  return static_cast<std::size_t>(per_block + lead) * kRecordSize;
}

// A worker thread that takes no signals: the carrier watch's SIGHUP and
// SIGTERM must reach the thread that waits for the caller's input.
template <typename Body>
std::thread QuietThread(Body&& body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::thread t(std::forward<Body>(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t;
}

// Runs `body(worker)` on `workers` threads, the calling one among them;
// the first exception is thrown again once all have ended.
void RunWorkers(int workers, const std::function<void(int)>& body, const std::function<void()>& on_failure) {
  std::mutex mutex;
  std::exception_ptr failure;
  auto guarded = [&](int w) {
    try {
      body(w);
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      on_failure();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) threads.push_back(QuietThread([&guarded, w] { guarded(w); }));
  guarded(0);
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

int ScanWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 8u));
}

int64_t ScanRecordBlocks(const std::string& path, const ScanOptions& options,
                         const std::function<void(int worker, const RecordBlock&)>& work) {
  const ScanFile file(path);
  const int32_t per_block = BlockRecords(options);
  const int32_t lead = std::max<int32_t>(0, options.lead_records);
  const int64_t blocks = (static_cast<int64_t>(file.count) + per_block - 1) / per_block;
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> total{0};
  std::atomic<bool> stop{false};
  RunWorkers(
      Workers(options, blocks),
      [&](int w) {
        std::vector<char> buffer(BufferSize(per_block, lead));
        while (!stop.load(std::memory_order_relaxed)) {
          const int64_t b = next.fetch_add(1, std::memory_order_relaxed);
          if (b >= blocks) return;
          const RecordBlock block = ReadBlock(file, per_block, lead, b, buffer);
          if (block.count == 0) continue;
          work(w, block);
          total.fetch_add(block.count, std::memory_order_relaxed);
        }
      },
      [&] { stop = true; });
  return total.load();
}

void FormatRecordBlocks(const std::string& path, const ScanOptions& options,
                        const std::function<void(const RecordBlock&, std::string& out)>& format,
                        const std::function<bool(const RecordBlock&, const std::string& bytes)>& take) {
  const ScanFile file(path);
  const int32_t per_block = BlockRecords(options);
  const int32_t lead = std::max<int32_t>(0, options.lead_records);
  const int64_t blocks = (static_cast<int64_t>(file.count) + per_block - 1) / per_block;
  const int workers = Workers(options, blocks);
  auto whole = [&](const RecordBlock& block) {
    return block.count == std::min<int64_t>(per_block, file.count - block.first + 1);
  };
  if (workers == 1) {
    // One core: no hand-over between threads, the caller reads the blocks itself.
    std::vector<char> buffer(BufferSize(per_block, lead));
    std::string out;
    for (int64_t b = 0; b < blocks; ++b) {
      const RecordBlock block = ReadBlock(file, per_block, lead, b, buffer);
      out.clear();
      format(block, out);
      if (!take(block, out) || !whole(block)) return;
    }
    return;
  }

  // One block's outcome: its records (number and count) and their bytes.
  struct Slot {
    bool done = false;
    RecordBlock block;
    std::string out;
  };
  // Workers stay at most this many blocks ahead of the caller, which bounds
  // the memory held whatever `format` makes of a block.
  const int64_t window = std::max(8, 2 * workers);
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable room;        // workers wait here for the window to move
  std::condition_variable block_done;  // the caller waits here for its next block
  int64_t next_claim = 0, consumed = 0;
  bool stop = false;

  auto worker = [&] {
    std::vector<char> buffer(BufferSize(per_block, lead));
    for (;;) {
      int64_t b;
      {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [&] { return stop || next_claim >= blocks || next_claim < consumed + window; });
        if (stop || next_claim >= blocks) return;
        b = next_claim++;
      }
      Slot& slot = slots[static_cast<std::size_t>(b % window)];
      slot.out.clear();
      slot.block = ReadBlock(file, per_block, lead, b, buffer);
      format(slot.block, slot.out);
      slot.block.bytes = nullptr;  // the buffer is the worker's; only the outcome travels
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.done = true;
      }
      block_done.notify_one();
    }
  };
  auto halt = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    room.notify_all();
    block_done.notify_all();
  };

  std::exception_ptr failure;
  std::mutex failure_mutex;
  bool caller_done = false;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w)
    threads.push_back(QuietThread([&] {
      try {
        worker();
      } catch (...) {
        {
          std::lock_guard<std::mutex> lock(failure_mutex);
          if (!failure) failure = std::current_exception();
        }
        halt();
      }
    }));
  try {
    for (int64_t b = 0; b < blocks && !caller_done; ++b) {
      Slot& slot = slots[static_cast<std::size_t>(b % window)];
      {
        std::unique_lock<std::mutex> lock(mutex);
        block_done.wait(lock, [&] { return stop || slot.done; });
        if (!slot.done) break;  // a worker failed
      }
      caller_done = !take(slot.block, slot.out) || !whole(slot.block);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.done = false;
        ++consumed;
      }
      room.notify_one();
    }
  } catch (...) {
    halt();
    for (auto& t : threads) t.join();
    throw;
  }
  halt();
  for (auto& t : threads) t.join();
  // A failure past the record where the caller stopped is none of its business.
  if (failure && !caller_done) std::rethrow_exception(failure);
}

void ForEachMatchingRecord(const std::string& path, const ScanOptions& options,
                           const std::function<bool(const char* record)>& matches,
                           const std::function<bool(int32_t number, const SightingRecord&)>& visit) {
  // A block's outcome is its picked records, each as its number and its bytes.
  constexpr std::size_t kEntry = sizeof(int32_t) + kRecordSize;
  FormatRecordBlocks(
      path, options,
      [&](const RecordBlock& block, std::string& out) {
        for (int32_t i = 0; i < block.count; ++i) {
          const char* record = block.bytes + static_cast<std::size_t>(i) * kRecordSize;
          if (!matches(record)) continue;
          const int32_t number = block.first + i;
          out.append(reinterpret_cast<const char*>(&number), sizeof number);
          out.append(record, kRecordSize);
        }
      },
      [&](const RecordBlock&, const std::string& picked) {
        SightingRecord record;
        for (std::size_t at = 0; at + kEntry <= picked.size(); at += kEntry) {
          int32_t number;
          std::memcpy(&number, picked.data() + at, sizeof number);
          std::memcpy(record.bytes.data(), picked.data() + at + sizeof number, kRecordSize);
          if (!visit(number, record)) return false;
        }
        return true;
      });
}
