#include "records/record_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <pthread.h>

#include "platform/dos_name.h"
#include "platform/quiet_thread.h"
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

namespace {

// A lock held for a few dozen instructions at a time by many threads: a
// thread that finds it taken spins a little before it sleeps, which is
// cheaper than a sleep and a wake-up each time.
class SpinningMutex {
 public:
  SpinningMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~SpinningMutex() { pthread_mutex_destroy(&mutex_); }
  SpinningMutex(const SpinningMutex&) = delete;
  SpinningMutex& operator=(const SpinningMutex&) = delete;
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

 private:
  pthread_mutex_t mutex_;
};

// The ordered pass: workers claim blocks in file order and make each one's
// outcome; a block whose outcome is empty is let go by the worker that sees
// every block before it finished, the others wait in file order for the
// calling thread, which takes all that are ready in one batch. Workers run
// ahead by the bytes the outcomes waiting for the caller hold, not by a fixed
// number of blocks, so a rare word lets them go through the whole file while
// the caller looks at its first match, and a word in every record holds them
// close. The caller is woken only when there is a batch worth taking: its
// first outcome (the smallest matching record number, once every block before
// it is done), enough blocks, the end, or workers held back by the budget.
// A block costs one short hold of the lock, when it is done; claims are an
// atomic count, and nobody is woken from under the lock.
class OrderedPass {
 public:
  using Format = std::function<void(const RecordBlock&, std::string& out)>;
  using Take = std::function<bool(const RecordBlock&, const std::string& bytes)>;

  // `caller_reads`: the caller reads blocks itself between batches, for a
  // `take` that costs little beside a block (the search's, not the
  // listing's, which writes each block out).
  OrderedPass(const ScanFile& file, const ScanOptions& options, const Format& format,
              const Take& take, bool caller_reads)
      : file_(file),
        format_(format),
        take_(take),
        caller_reads_(caller_reads),
        per_block_(BlockRecords(options)),
        lead_(std::max<int32_t>(0, options.lead_records)),
        blocks_((static_cast<int64_t>(file.count) + per_block_ - 1) / per_block_),
        workers_(Workers(options, blocks_)),
        budget_(options.ahead_bytes > 0 ? options.ahead_bytes : kDefaultAheadBytes),
        slots_(RingSize(budget_, workers_, blocks_)) {
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].turn.store(static_cast<int64_t>(i));
  }

  void Run() {
    if (workers_ == 1) return RunAlone();
    // The calling thread is one of the workers when it reads.
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers_));
    for (int w = caller_reads_ ? 1 : 0; w < workers_; ++w)
      threads.push_back(QuietThread([this] { GuardedWorker(); }));
    try {
      Feed();
    } catch (...) {
      Halt();
      for (auto& t : threads) t.join();
      throw;
    }
    Halt();
    for (auto& t : threads) t.join();
    // A failure past the record where the caller stopped is none of its business.
    if (failure_ && !caller_done_) std::rethrow_exception(failure_);
  }

 private:
  // Block outcomes done and not yet let go beyond which workers wait (the
  // blocks being made are not counted).
  static constexpr std::size_t kDefaultAheadBytes = 4u << 20;
  // Slots for blocks claimed and not yet let go (fewer for a small budget); a
  // block with an empty outcome holds one only until every block before it
  // is done.
  static constexpr int64_t kRing = 4096;
  // The caller is woken for this many ready blocks, or once the finished
  // prefix of the file has grown by kWakeDistance blocks since it waited.
  static constexpr std::size_t kBatchBlocks = 64;
  static constexpr int64_t kWakeDistance = 256;
  static constexpr std::chrono::microseconds kSpinAtTheEnd{200};

  // A slot per KiB of the budget, at least four per worker, and no more
  // than there are blocks: a small file's pass need not set up 4096.
  static std::size_t RingSize(std::size_t budget, int workers, int64_t blocks) {
    const int64_t wanted = std::clamp<int64_t>(static_cast<int64_t>(budget / 1024),
                                               4 * static_cast<int64_t>(workers), kRing);
    return static_cast<std::size_t>(std::clamp<int64_t>(std::min(wanted, blocks), 1, kRing));
  }

  // Block b uses slot b % size, once the block before it there has let it
  // go: `turn` is the block whose it is now.
  struct Slot {
    std::atomic<int64_t> turn{0};
    bool done = false;  // under the lock: block `turn` is done
    RecordBlock block;
    std::string out;
  };
  void LetGo(Slot& slot) {
    slot.done = false;
    slot.turn.store(slot.turn.load(std::memory_order_relaxed) + static_cast<int64_t>(slots_.size()),
                    std::memory_order_release);
  }

  Slot& SlotOf(int64_t b) {
    return slots_[static_cast<std::size_t>(b % static_cast<int64_t>(slots_.size()))];
  }

  void RunAlone() {
    // One core: no hand-over between threads, the caller reads the blocks itself.
    std::vector<char> buffer(BufferSize(per_block_, lead_));
    std::string out;
    for (int64_t b = 0; b < blocks_; ++b) {
      const RecordBlock block = ReadBlock(file_, per_block_, lead_, b, buffer);
      if (block.count == 0) return;  // cut short meanwhile
      out.clear();
      format_(block, out);
      if (!out.empty() && !take_(block, out)) return;
    }
  }

  // Under the lock: whether the caller has a batch worth waking for.
  bool CallerHasWork() const {
    if (stop_ || prefix_ >= blocks_) return true;
    if (ready_.empty()) return false;
    return !fed_ || ready_.size() >= kBatchBlocks || ready_bytes_ >= budget_ / 2 ||
           prefix_ - prefix_at_wait_ >= kWakeDistance || workers_waiting_ > 0;
  }
  // Under the lock: whether the caller is to be woken; it is then no longer waiting.
  bool CallerDue() {
    if (!caller_waiting_ || !CallerHasWork()) return false;
    caller_waiting_ = false;
    return true;
  }
  std::string SpareBuffer() {
    if (spare_.empty()) return {};
    std::string s = std::move(spare_.back());
    spare_.pop_back();
    spare_bytes_ -= s.capacity();
    return s;
  }
  // Under the lock: keeps buffers for the next blocks, up to half the budget
  // in all, so that a pass grows its buffers once rather than for every block;
  // the rest go to `drop`, to be freed once the lock is let go.
  void KeepBuffer(std::string&& s, std::vector<std::string>& drop) {
    s.clear();
    if (spare_bytes_ + s.capacity() <= budget_ / 2) {
      spare_bytes_ += s.capacity();
      spare_.push_back(std::move(s));
    } else {
      drop.push_back(std::move(s));
    }
  }

  // Waits (under the lock) for the slot of block `b` to be let go, or the end.
  void WaitForSlot(std::unique_lock<SpinningMutex>& lock, int64_t b) {
    while (!stop_ && SlotOf(b).turn.load(std::memory_order_acquire) != b) {
      ++workers_waiting_;
      const bool wake = CallerDue();
      if (wake) {
        lock.unlock();
        caller_cv_.notify_one();
        lock.lock();
        // The wake may have let the slot go already.
        if (SlotOf(b).turn.load(std::memory_order_acquire) == b || stop_) {
          --workers_waiting_;
          break;
        }
      }
      room_cv_.wait(lock);
      --workers_waiting_;
    }
  }

  // What one thread keeps from block to block.
  struct Scratch {
    explicit Scratch(std::size_t size) : buffer(size) {}
    std::vector<char> buffer;
    std::vector<std::string> drop;
    std::string out;
  };

  // Reads and formats block `b`, whose slot is its own now, and marks it done.
  void MakeBlock(int64_t b, Scratch& scratch) {
    Slot& slot = SlotOf(b);
    const RecordBlock block = ReadBlock(file_, per_block_, lead_, b, scratch.buffer);
    scratch.out.clear();
    format_(block, scratch.out);
    if (block.count == 0) scratch.out.clear();  // past the end of a file cut short meanwhile
    bool wake_caller = false, wake_workers = false;
    {
      std::lock_guard<SpinningMutex> lock(mutex_);
      slot.block = block;
      slot.block.bytes = nullptr;  // the buffer is the worker's; only the outcome travels
      slot.out.swap(scratch.out);
      scratch.out = SpareBuffer();
      held_bytes_.fetch_add(slot.out.size(), std::memory_order_relaxed);
      slot.done = true;
      // Every block before this one may be done now: the finished prefix grows.
      while (prefix_ < blocks_ && SlotOf(prefix_).turn.load(std::memory_order_relaxed) == prefix_ &&
             SlotOf(prefix_).done) {
        Slot& s = SlotOf(prefix_);
        if (s.out.empty()) {
          KeepBuffer(std::move(s.out), scratch.drop);
          LetGo(s);
          wake_workers = wake_workers || workers_waiting_ > 0;
        } else {
          ready_.push_back(prefix_);
          ready_bytes_ += s.out.size();
        }
        ++prefix_;
      }
      wake_caller = CallerDue();
    }
    scratch.drop.clear();
    if (wake_workers) room_cv_.notify_all();
    if (wake_caller) caller_cv_.notify_one();
  }

  void Worker() {
    Scratch scratch(BufferSize(per_block_, lead_));
    for (;;) {
      if (held_bytes_.load(std::memory_order_relaxed) >= budget_) {
        std::unique_lock<SpinningMutex> lock(mutex_);
        while (!stop_ && held_bytes_.load(std::memory_order_relaxed) >= budget_) {
          ++workers_waiting_;
          if (CallerDue()) {
            lock.unlock();
            caller_cv_.notify_one();
            lock.lock();
          }
          if (!stop_ && held_bytes_.load(std::memory_order_relaxed) >= budget_) room_cv_.wait(lock);
          --workers_waiting_;
        }
      }
      if (stopping_.load(std::memory_order_relaxed)) return;
      const int64_t b = next_claim_.fetch_add(1, std::memory_order_relaxed);
      if (b >= blocks_) return;
      if (SlotOf(b).turn.load(std::memory_order_acquire) != b) {
        std::unique_lock<SpinningMutex> lock(mutex_);
        WaitForSlot(lock, b);
        if (stop_) return;
      }
      MakeBlock(b, scratch);
    }
  }

  // The caller makes a block itself while it has none to take, but only one
  // it need not wait for: the blocks it would wait for are its to let go.
  bool CallerMakesABlock(Scratch& scratch) {
    if (held_bytes_.load(std::memory_order_relaxed) >= budget_) return false;
    int64_t b = next_claim_.load(std::memory_order_relaxed);
    for (;;) {
      if (b >= blocks_ || SlotOf(b).turn.load(std::memory_order_acquire) != b) return false;
      if (next_claim_.compare_exchange_weak(b, b + 1, std::memory_order_relaxed)) break;
    }
    MakeBlock(b, scratch);
    return true;
  }

  void GuardedWorker() {
    try {
      Worker();
    } catch (...) {
      {
        std::lock_guard<SpinningMutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      Halt();
    }
  }

  void Halt() {
    {
      std::lock_guard<SpinningMutex> lock(mutex_);
      stop_ = true;
      stopping_ = true;
      caller_waiting_ = false;
    }
    room_cv_.notify_all();
    caller_cv_.notify_all();
  }

  // Once every block is claimed, what the caller waits for is the last few
  // blocks, a fraction of a millisecond away: it spins for a while (the
  // lock let go) rather than sleep, since a wake-up from sleep can take as
  // long as such a block. Returns whether it was woken meanwhile.
  bool SpunForWake(std::unique_lock<SpinningMutex>& lock) {
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kSpinAtTheEnd;
    for (int i = 1; caller_waiting_.load(std::memory_order_relaxed); ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    lock.lock();
    return !caller_waiting_;
  }

  // The calling thread: takes the ready blocks in batches, in file order.
  void Feed() {
    std::vector<int64_t> batch;
    std::vector<std::string> drop;
    Scratch scratch(BufferSize(per_block_, lead_));
    std::unique_lock<SpinningMutex> lock(mutex_);
    for (;;) {
      // Whatever is ready is taken at once; otherwise a block of its own.
      while (caller_reads_ && ready_.empty() && !stop_ && prefix_ < blocks_) {
        lock.unlock();
        const bool made = CallerMakesABlock(scratch);
        lock.lock();
        if (!made) break;
      }
      prefix_at_wait_ = prefix_;
      while (ready_.empty() && !CallerHasWork()) {
        caller_waiting_ = true;
        if (caller_reads_ && next_claim_.load(std::memory_order_relaxed) >= blocks_ &&
            SpunForWake(lock))
          continue;
        caller_cv_.wait(lock);
      }
      caller_waiting_ = false;
      if (stop_ || ready_.empty()) return;  // a worker failed, or every block is done and taken
      batch.assign(ready_.begin(), ready_.end());
      ready_.clear();
      ready_bytes_ = 0;
      fed_ = true;
      lock.unlock();
      std::size_t taken = 0;
      while (taken < batch.size() && !caller_done_) {
        const Slot& slot = SlotOf(batch[taken++]);
        caller_done_ = !take_(slot.block, slot.out);
      }
      lock.lock();
      for (int64_t b : batch) {
        Slot& slot = SlotOf(b);
        held_bytes_.fetch_sub(slot.out.size(), std::memory_order_relaxed);
        KeepBuffer(std::move(slot.out), drop);
        LetGo(slot);
      }
      const bool wake_workers = workers_waiting_ > 0;
      lock.unlock();
      drop.clear();
      if (wake_workers) room_cv_.notify_all();
      if (caller_done_) return;
      lock.lock();
    }
  }

  // Read by every thread for every block, written by none: on lines of
  // their own, apart from what the threads write (the claims, the lock),
  // which would otherwise make every read a miss.
  const ScanFile& file_;
  const Format& format_;
  const Take& take_;
  const bool caller_reads_;
  const int32_t per_block_;
  const int32_t lead_;
  const int64_t blocks_;
  const int workers_;
  const std::size_t budget_;
  std::vector<Slot> slots_;

  alignas(64) std::atomic<int64_t> next_claim_{0};
  alignas(64) std::atomic<std::size_t> held_bytes_{0};  // outcomes done and not yet let go
  std::atomic<bool> stopping_{false};                   // stop_, read without the lock
  // Written under the lock; the caller spins on it without the lock, so it
  // has a line of its own, not the lock's, which every block writes.
  alignas(64) std::atomic<bool> caller_waiting_{false};
  alignas(64) SpinningMutex mutex_;
  // The rest under the lock.
  std::deque<int64_t> ready_;       // done blocks with outcomes, every block before them done
  std::vector<std::string> spare_;  // outcome buffers to use again
  int64_t prefix_ = 0;              // blocks before this one are all done
  int64_t prefix_at_wait_ = 0;
  std::size_t ready_bytes_ = 0;
  std::size_t spare_bytes_ = 0;
  int workers_waiting_ = 0;
  bool fed_ = false;
  bool stop_ = false;
  bool caller_done_ = false;
  // Workers wait on the first for a slot or for the budget, the caller on
  // the second for a batch.
  alignas(64) std::condition_variable_any room_cv_;
  std::condition_variable_any caller_cv_;
  std::exception_ptr failure_;
};

}  // namespace

void FormatRecordBlocks(
    const std::string& path, const ScanOptions& options,
    const std::function<void(const RecordBlock&, std::string& out)>& format,
    const std::function<bool(const RecordBlock&, const std::string& bytes)>& take) {
  const ScanFile file(path);
  OrderedPass(file, options, format, take, false).Run();
}

// The visit hands over the record where it lies in the outcome.
static_assert(sizeof(SightingRecord) == kRecordSize && alignof(SightingRecord) == 1 &&
              std::is_trivially_copyable_v<SightingRecord>);

void PickedRecords(const RecordBlock& block, std::vector<int32_t>& numbers, std::string& picked) {
  if (numbers.empty()) return;
  const auto count = static_cast<int32_t>(numbers.size());
  picked.reserve(numbers.size() * (kRecordSize + sizeof(int32_t)) + sizeof count);
  for (int32_t i : numbers)
    picked.append(block.bytes + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
  for (int32_t& i : numbers) i += block.first;
  picked.append(reinterpret_cast<const char*>(numbers.data()), numbers.size() * sizeof(int32_t));
  picked.append(reinterpret_cast<const char*>(&count), sizeof count);
}

void VisitPickedRecords(const std::string& path, const ScanOptions& options,
                        const std::function<void(const RecordBlock&, std::string& picked)>& pick,
                        const std::function<bool(int32_t number, const SightingRecord&)>& visit) {
  const ScanFile file(path);
  const OrderedPass::Take take = [&](const RecordBlock&, const std::string& picked) {
    int32_t count;
    std::memcpy(&count, picked.data() + picked.size() - sizeof count, sizeof count);
    const char* numbers = picked.data() + static_cast<std::size_t>(count) * kRecordSize;
    for (int32_t i = 0; i < count; ++i) {
      int32_t number;
      std::memcpy(&number, numbers + static_cast<std::size_t>(i) * sizeof number, sizeof number);
      const auto* record = reinterpret_cast<const SightingRecord*>(
          picked.data() + static_cast<std::size_t>(i) * kRecordSize);
      if (!visit(number, *record)) return false;
    }
    return true;
  };
  OrderedPass(file, options, pick, take, true).Run();
}
