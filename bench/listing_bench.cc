// How long the listing download's formatting and compressing take for a
// large database, next to Info-ZIP's `zip -q` compressing the finished
// listing alone. Prints its figures; asserts nothing.
//
//   listing_bench [records]     (default 100000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "door/listing_file.h"
#include "platform/run_program.h"
#include "records/sighting_record.h"

namespace {

void MakeDatabase(const std::string& dat, long records) {
  std::ofstream out(dat, std::ios::binary);
  for (long i = 0; i < records; ++i) {
    SightingRecord r;
    r.Set(Field::Shape, i % 3 ? "SAUCER" : "TRIANGLE WITH LIGHTS");
    r.Set(Field::DateSighted, "01/20/92");
    r.Set(Field::CityCounty, "CITY " + std::to_string(i % 977));
    r.Set(Field::State, i % 2 ? "AL" : "MN");
    r.Set(Field::Time, "2:03AM");
    r.Set(Field::Hynek, "CE" + std::to_string(i % 3 + 1));
    r.Set(Field::Witnesses, std::to_string(i % 7 + 1));
    r.Set(Field::Sound, "HUMMING");
    r.Set(Field::Duration, std::to_string(i % 59 + 1) + " MINUTES");
    r.Set(Field::Comments, "SIGHTING NUMBER " + std::to_string(i) + " SEEN OVER THE RIDGE");
    out.write(r.bytes.data(), r.bytes.size());
  }
}

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 100000;
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string dat = dir + "/UFO.DAT", listing = dir + "/UFO.$$$";
  MakeDatabase(dat, records);

  double ours = 1e300, zip = 1e300;
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove(dir + "/DATA.ZIP");
    ours = std::min(ours, Milliseconds([&] {
      WriteListing(dat, listing);
      CompressListing(listing, dir + "/DATA.ZIP");
    }));
    std::filesystem::remove(dir + "/INFOZIP.ZIP");
    RunOptions options;
    options.directory = dir;
    zip = std::min(zip, Milliseconds([&] { RunProgram({"zip", "-q", "INFOZIP.ZIP", "UFO.$$$"}, options); }));
  }
  std::printf("records: %ld, listing: %.1f MB, DATA.ZIP: %.1f MB, zip -q's archive: %.1f MB\n",
              records, std::filesystem::file_size(listing) / 1048576.0,
              std::filesystem::file_size(dir + "/DATA.ZIP") / 1048576.0,
              std::filesystem::file_size(dir + "/INFOZIP.ZIP") / 1048576.0);
  std::printf("formatting + compressing: %8.1f ms\n", ours);
  std::printf("zip -q alone:             %8.1f ms\n", zip);
  std::printf("ratio: %.2f (goal at most 1.50)\n", ours / zip);
  std::filesystem::remove_all(dir);
  return 0;
}
