#include "door/listing_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "door/current_record.h"
#include "door/listing_block.h"
#include "platform/error.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"

namespace {

// The listing goes out in large writes, not one per line.
constexpr std::size_t kWriteChunk = 1 << 16;

class ListingFile {
 public:
  explicit ListingFile(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) RaiseErrno(errno, 0, path);
  }
  ~ListingFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Write(const std::string& bytes) {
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
  std::string buffer;
  buffer.reserve(kWriteChunk + 4096);
  ForEachRecord(database, [&](int32_t k, const SightingRecord& record) {
    CurrentRecord = record;
    AppendListingBlock(buffer, record);
    if (buffer.size() >= kWriteChunk) {
      out.Write(buffer);
      buffer.clear();
    }
    if (progress) progress(k);
    return true;
  });
  out.Write(buffer);
  out.Close();
}

void CompressListing(const std::string& listing, const std::string& archive) {
  try {
    ZipAddOrReplace(archive, "UFO.$$$", listing);
  } catch (const ZipError& e) {
    RaiseError(e.error_number(), 0, e.what());
  }
}

