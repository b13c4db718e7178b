#include "door/listing_download.h"

#include <unistd.h>

#include <string>

#include "door/current_record.h"
#include "door/listing_file.h"
#include "door/listing_folder.h"
#include "door/number_text.h"
#include "door/print_text.h"
#include "door/protocol_run.h"
#include "door/screen_helpers.h"
#include "dropfiles/caller_record.h"
#include "kit/output/clear_screen.h"
#include "kit/output/new_lines.h"
#include "kit/output/show_text.h"
#include "kit/state/kit_state.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"

namespace {

void Offer() {
  ClearScreen(0);
  PrintText(1, "*-- Download Database Sightings");
  NewLines(2);
  PrintText(3, " You will now be able to download the ENTIRE sighting listing that ");
  PrintText(3, " are currently stored.  The listing will be formatted into an attractive");
  PrintText(3, " listing.  DEPENDING ON THE SIZE OF THE DATABASE, IT WILL TAKE A ");
  PrintText(3, " FEW MINUTES TO GENERATE THE REPORT AND ZIP IT UP.  After formatting");
  PrintText(3, " the list will be compressed by using PKZIP.  You will need the file ");
  PrintText(3, " PKUNZIP.EXE to decompress it.  ");
  NewLines(1);
  PromptText(11, " Download the Database : [^Y^]es or [^N^]o ");
  AskAnswer(1);
}

void ShowProgressLine(int32_t k) {
  ShowText(" Processing File # ", 11, 0, 0, 0, 15, 1, 0, 0, 0, 1);
  ShowText(WholeNumberText(k), 12, 0, 0, 0, 15, 23, 0, 0, 0, 1);
}

// The progress line at a bounded rate: the first record at once, then at
// most one update in each interval, and the last number always. Written for
// every record it would be megabytes that the caller waits for at modem
// speed before the download.
class Progress {
 public:
  static constexpr int64_t kIntervalMs = 250;

  void Record(int32_t k) {
    last_ = k;
    const int64_t now = MonotonicMilliseconds();
    if (shown_ != 0 && now - shown_at_ < kIntervalMs) return;
    Show(k, now);
  }
  void Finish() {
    if (last_ != 0 && last_ != shown_) Show(last_, MonotonicMilliseconds());
  }

 private:
  void Show(int32_t k, int64_t now) {
    ShowProgressLine(k);
    shown_ = k;
    shown_at_ = now;
  }
  int32_t last_ = 0;
  int32_t shown_ = 0;
  int64_t shown_at_ = 0;
};

struct Protocol {
  const char* letter;
  const char* message;
};

const Protocol kProtocols[] = {
    {"Z", " Zmodem Download Beginning"},
    {"X", " Begin Xmodem Download of DATA.ZIP NOW!"},
    {"Y", " Begin Ymodem Download of DATA.ZIP NOW!"},
};

// "del": a file that is not there is no error.
void RemoveQuietly(const std::string& path) { unlink(path.c_str()); }

}  // namespace

void ListingDownload() {
  Offer();
  if (UpperAscii(InputText) == "N") return;

  const ListingFolder folder(Caller.NodeNumber);

  ClearScreen(0);
  PrintText(14, " Please wait... Formatting Database Listing To File: ");
  NewLines(1);
  PrintText(8, " " + std::string(75, '_') + " ");
  // The compressing runs alongside the formatting, so the archive is ready
  // when the last record's progress is shown.
  Progress progress;
  WriteAndCompressListing(kDatabaseName, folder.ListingPath(), folder.ArchivePath(),
                          [&](int32_t k) { progress.Record(k); });
  progress.Finish();
  NewLines(1);

  ClearScreen(0);
  PrintText(14, " List Formatting Complete.  Now Compressing Listing With PKZIP... ");
  NewLines(1);

  ClearScreen(0);
  PrintText(12, " Listing Compressed and Awaiting Download. Select Protocols Below: ");
  PrintText(8, " " + std::string(75, '_'));
  NewLines(1);
  PrintText(11, " [Z] Zmodem");
  PrintText(11, " [X] Xmodem");
  PrintText(11, " [Y] Ymodem and Ymodem G ");
  NewLines(1);
  PromptText(14, " Selection.... ");
  AskAnswer(1);
  const std::string answer = UpperAscii(InputText);

  if (answer.empty()) {
    // Enter alone: the listing goes, DATA.ZIP stays for a later call.
    RemoveQuietly(folder.ListingPath());
    return;
  }
  for (const Protocol& p : kProtocols) {
    if (answer == p.letter) {
      PrintText(12, p.message);
      RunProtocol(ProtocolProgram(answer), folder.ArchivePath());
    }
  }
  ClearScreen(0);
  PrintText(1, " Download complete...");
  RemoveQuietly(folder.ListingPath());
  RemoveQuietly(folder.ArchivePath());
}
