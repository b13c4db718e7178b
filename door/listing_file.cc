#include "door/listing_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <string>
#include <vector>

#include "door/current_record.h"
#include "door/listing_block.h"
#include "platform/error.h"
#include "platform/parallel_deflate.h"
#include "platform/zip_archive.h"
#include "records/record_scan.h"

namespace {

// Room for one record's block; most are 17 lines of 81 bytes.
constexpr std::size_t kListingBlockReserve = 1400;

// The member's level, as PKZIP's and Info-ZIP's default.
constexpr int kListingLevel = 6;

// Records formatted again in front of each block so that its deflate can
// match back into the 32 KiB of text before it: no record's block is shorter
// than 1266 bytes, so 27 of them always make more than 32 KiB.
constexpr int32_t kLeadRecords = 27;

void FormatRecords(const char* bytes, int32_t count, std::string& text) {
  SightingRecord record;
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(record.bytes.data(), bytes + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
    AppendListingBlock(text, record);
  }
}

// What a worker hands the writer for one block, behind its deflated bytes.
struct BlockTrailer {
  uint64_t text_size;  // the listing's bytes, in front of the deflated ones
  uint32_t crc;        // CRC-32 of the listing's bytes
  char last[kRecordSize];
};

// Each worker's deflater and scratch text, kept from block to block.
struct BlockTools {
  BlockDeflater deflater{kListingLevel};
  std::string lead, deflated;
};

class BlockToolPool {
 public:
  std::unique_ptr<BlockTools> Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<BlockTools> tools = std::move(free_.back());
        free_.pop_back();
        return tools;
      }
    }
    return std::make_unique<BlockTools>();
  }
  void Give(std::unique_ptr<BlockTools> tools) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(tools));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<BlockTools>> free_;
};

class ListingFile {
 public:
  explicit ListingFile(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) RaiseErrno(errno, 0, path);
  }
  ~ListingFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
  }
  void Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) RaiseErrno(errno, 0, path_);
  }

 private:
  [[noreturn]] void Fail() { RaiseErrno(errno ? errno : EIO, 0, path_); }
  std::string path_;
  std::FILE* file_ = nullptr;
};

bool WriteStream(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void WriteListing(const std::string& database, const std::string& listing,
                  const std::function<void(int32_t)>& progress) {
  ListingFile out(listing);
  // The blocks are formatted on several cores and written in file order; each
  // block's text carries its last record behind it, which becomes the current
  // record as the record-by-record pass left it.
  FormatRecordBlocks(
      database, {},
      [](const RecordBlock& block, std::string& text) {
        text.reserve(static_cast<std::size_t>(block.count) * kListingBlockReserve + kRecordSize);
        SightingRecord record;
        for (int32_t i = 0; i < block.count; ++i) {
          std::memcpy(record.bytes.data(), block.bytes + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
          AppendListingBlock(text, record);
        }
        text.append(record.bytes.data(), kRecordSize);
      },
      [&](const RecordBlock& block, const std::string& text) {
        out.Write(std::string_view(text).substr(0, text.size() - kRecordSize));
        std::memcpy(CurrentRecord.bytes.data(), text.data() + text.size() - kRecordSize, kRecordSize);
        if (progress)
          for (int32_t k = block.first; k < block.first + block.count; ++k) progress(k);
        return true;
      });
  out.Close();
}

ScanOptions ListingScanOptions() {
  ScanOptions options;
  options.block_records = 128;
  options.ahead_bytes = 3u << 20;
  return options;
}

void WriteAndCompressListing(const std::string& database, const std::string& listing, const std::string& archive,
                             const std::function<void(int32_t)>& progress, ScanOptions options) {
  options.lead_records = kLeadRecords;
  try {
    ZipAddOrReplaceDeflated(archive, "UFO.$$$", [&](int stream_fd) {
      ListingFile out(listing);
      DeflateOutcome outcome;
      BlockToolPool pool;
      // A worker formats its block (and the records just before it, as the
      // dictionary), deflates it, and passes on the text, the deflated bytes
      // and a trailer in one string; the writer takes them in file order.
      FormatRecordBlocks(
          database, options,
          [&](const RecordBlock& block, std::string& text) {
            std::unique_ptr<BlockTools> tools = pool.Take();
            text.reserve(static_cast<std::size_t>(block.count) * kListingBlockReserve);
            FormatRecords(block.bytes, block.count, text);
            tools->lead.clear();
            FormatRecords(block.bytes - static_cast<std::size_t>(block.lead) * kRecordSize, block.lead, tools->lead);
            tools->deflated.clear();
            tools->deflater.Deflate(tools->lead, text, false, tools->deflated);
            BlockTrailer trailer{};
            trailer.text_size = text.size();
            trailer.crc = Crc32(0, text);
            if (block.count > 0)
              std::memcpy(trailer.last, block.bytes + static_cast<std::size_t>(block.count - 1) * kRecordSize,
                          kRecordSize);
            text += tools->deflated;
            text.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
            pool.Give(std::move(tools));
          },
          [&](const RecordBlock& block, const std::string& bytes) {
            BlockTrailer trailer;
            std::memcpy(&trailer, bytes.data() + bytes.size() - sizeof trailer, sizeof trailer);
            const std::string_view text(bytes.data(), trailer.text_size);
            const std::string_view deflated(bytes.data() + trailer.text_size,
                                            bytes.size() - sizeof trailer - trailer.text_size);
            out.Write(text);
            if (!WriteStream(stream_fd, deflated)) RaiseErrno(errno, 0, archive);
            outcome.crc = Crc32Combine(outcome.crc, trailer.crc, text.size());
            outcome.in_size += text.size();
            outcome.out_size += deflated.size();
            if (block.count > 0) std::memcpy(CurrentRecord.bytes.data(), trailer.last, kRecordSize);
            if (progress)
              for (int32_t k = block.first; k < block.first + block.count; ++k) progress(k);
            return true;
          });
      // Every block ended in a sync flush; an empty final block ends the stream.
      if (!WriteStream(stream_fd, kDeflateStreamEnd)) RaiseErrno(errno, 0, archive);
      outcome.out_size += kDeflateStreamEnd.size();
      out.Close();
      return outcome;
    });
  } catch (const ZipError& e) {
    RaiseError(e.error_number(), 0, e.what());
  }
}

void CompressListing(const std::string& listing, const std::string& archive) {
  try {
    ZipAddOrReplace(archive, "UFO.$$$", listing);
  } catch (const ZipError& e) {
    RaiseError(e.error_number(), 0, e.what());
  }
}

