#include "door/listing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <string>

#include "door/current_record.h"
#include "door/listing_block.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "records/record_scan.h"

namespace {

// Room for one record's block; most are 17 lines of 81 bytes.
constexpr std::size_t kListingBlockReserve = 1400;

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

void CompressListing(const std::string& listing, const std::string& archive) {
  try {
    ZipAddOrReplace(archive, "UFO.$$$", listing);
  } catch (const ZipError& e) {
    RaiseError(e.error_number(), 0, e.what());
  }
}

