/*
 * Stops a run whose MAIL.CFG or node.dat holds a value of the wrong kind, by raising an error that
 * names the line and the value. CheckMailConfig goes through the parsed values in file order and
 * lets a MailConfigPlace turn a value's index into its line; CheckNodeList counts the lines
 * itself. Both judge address values through AddressProblem, while the folder checks ask the file
 * system. Those paths are resolved from the current directory, so the process must already be in
 * the door's directory.
 */
#include "exchanger/config_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "exchanger/address_value.h"
#include "exchanger/error_line.h"
#include "exchanger/netmail.h"
#include "platform/error.h"

namespace {

// AddressProblem's reason text spells this number out, so the two have to change together.
constexpr int kHighestAddress = 32767;

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// Read `number` only after true: a blank value leaves it untouched, and a bad character leaves the
// digits so far. Outer spaces are skipped, so " 56" gives 56, but a sign, a point or a space
// between digits fails.
bool WholeNumber(const std::string& value, long& number) {
  std::size_t first = value.find_first_not_of(' ');
  std::size_t last = value.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  number = 0;
  // The cap keeps a long run of digits from overflowing: the largest result is 32767 * 10 + 9 =
  // 327679, still plainly above the range.
  for (std::size_t i = first; i <= last; ++i) {
    const char c = value[i];
    if (c < '0' || c > '9') return false;
    // Capped: only whether it is above the range matters.
    if (number <= kHighestAddress) number = number * 10 + (c - '0');
  }
  return true;
}

// Borrows the value, so the config or node entry it was taken from must outlive it.
struct MailConfigValue {
  const std::string& value;
  const char* what;
};

// Where a value of MAIL.CFG came from, for the error line.
class MailConfigPlace {
 public:
  // `lines` is kept by reference and must outlive this object. Two values read from one line show
  // as equal neighbours: "UFO Net, West Coast" gives 1, 1, 2 and so on. One such pair adds the
  // hint to whatever error follows, even for a later line.
  explicit MailConfigPlace(const std::vector<int>& lines) : lines_(lines) {
    for (std::size_t i = 1; i < lines_.size(); ++i)
      if (lines_[i] == lines_[i - 1]) shared_ = true;
  }
  std::string Of(std::size_t index) const {
    return "MAIL.CFG line " + std::to_string(index < lines_.size() ? lines_[index] : 0);
  }
  // A line with two values is almost always a comma where none was meant.
  std::string Hint() const {
    return shared_ ? "; a comma ends a value, so put a value that holds one in double quotes" : "";
  }

 private:
  const std::vector<int>& lines_;
  bool shared_ = false;
};

// It never returns, so the checks may go on to use what a refused value would have left unset,
// such as `st` in CheckFolder.
[[noreturn]] void Refuse(int number, const MailConfigPlace& place, std::size_t index, const std::string& text) {
  RaiseError(number, 0, place.Of(index) + ": " + text + place.Hint());
}

// The error of an address value, 0 when it is sound; `reason` says why.
int AddressProblem(const std::string& value, int lowest, std::string& reason) {
  // Set before the checks, so an overflow is explained with the same range as a type mismatch.
  reason = "is not a whole number from " + std::to_string(lowest) + " to 32767";
  long number = 0;
  if (WholeNumber(value, number)) {
    // Too large is told apart from too small: with `lowest` 1, "40000" is an overflow and "0" a
    // type mismatch.
    if (number > kHighestAddress) return err::kOverflow;
    return number < lowest ? err::kTypeMismatch : 0;
  }
  // Text that is not plain digits is tried only to see whether AddressValue raises an error. "1E9"
  // ends as an overflow, "2.5" and "-1" as type mismatches.
  try {
    AddressValue(value);
  } catch (const DoorError&) {
    return err::kOverflow;  // no message header could hold it
  }
  return err::kTypeMismatch;
}

void CheckAddressAt(const MailConfigPlace& place, std::size_t index, const MailConfigValue& v, int lowest) {
  std::string reason;
  if (const int number = AddressProblem(v.value, lowest, reason); number != 0)
    Refuse(number, place, index, std::string("the ") + v.what + " " + Quoted(v.value) + " " + reason);
}

// What an error was raised about, without its number.
std::string DetailOf(const DoorError& e) {
  // The first "): " closes the error number, and skipping its three characters leaves the detail.
  // A line without a detail comes back whole.
  const std::string line = ErrorLine(e);
  const std::size_t at = line.find("): ");
  return at == std::string::npos ? line : line.substr(at + 3);
}

bool IsDirectory(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tests run from the coarsest failure to the finest, so the message gives the real reason.
// `access` holds the access() bits, and R_OK among them also picks the wording.
void CheckFolder(const MailConfigPlace& place, std::size_t index, const MailConfigValue& v, int access) {
  const std::string named = std::string("the ") + v.what + " folder " + Quoted(v.value);
  if (v.value.empty()) Refuse(err::kPathNotFound, place, index, std::string("no ") + v.what + " folder is given");
  struct stat st;
  if (::stat(v.value.c_str(), &st) != 0) {
    // EACCES means a folder on the way cannot be searched, so whether the target exists is not
    // known.
    if (errno == EACCES) Refuse(err::kPermissionDenied, place, index, named + " cannot be reached");
    Refuse(err::kPathNotFound, place, index, named + " does not exist");
  }
  if (!S_ISDIR(st.st_mode)) Refuse(err::kPathNotFound, place, index, named + " is not a folder");
  if (::access(v.value.c_str(), access) != 0)
    Refuse(err::kPermissionDenied, place, index,
           named + ((access & R_OK) ? " cannot be read and written" : " cannot be written"));
}

// "C:\DOOR" and "D:" count, "/home/door" does not. The cast keeps isalpha defined for bytes above
// 127.
bool IsDosPath(const std::string& dir) {
  return dir.find('\\') != std::string::npos ||
         (dir.size() >= 2 && dir[1] == ':' && std::isalpha(static_cast<unsigned char>(dir[0])));
}

void CheckDoorDir(const MailConfigPlace& place, std::size_t index, const std::string& doorDir) {
  if (doorDir.empty()) Refuse(err::kPathNotFound, place, index, "no door directory is given");
  // The error is raised again under its own number with the MAIL.CFG line in front; DetailOf drops
  // the standard text, which would otherwise appear twice.
  try {
    CheckAttachedPath(doorDir);
  } catch (const DoorError& e) {
    Refuse(e.number(), place, index, DetailOf(e));
  }
  // A DOS mailer's path cannot be looked at from here.
  if (IsDosPath(doorDir)) return;
  const std::string named = "the door directory " + Quoted(doorDir);
  if (doorDir[0] != '/')
    Refuse(err::kBadFileName, place, index, named + " is not a full path (the mailer opens the archive by it)");
  struct stat door, here;
  if (!IsDirectory(doorDir, door)) Refuse(err::kPathNotFound, place, index, named + " does not exist");
  // The archive is made here and attached by that path: they must agree.
  if (::stat(".", &here) != 0) RaiseErrno(errno, 0, ".");
  // Device and inode together identify a directory, so a symbolic link or another spelling of the
  // same path still agrees.
  if (door.st_dev != here.st_dev || door.st_ino != here.st_ino)
    Refuse(err::kBadFileName, place, index, named + " is not the directory zarkpost runs in");
}

}  // namespace

void CheckAddressNumber(const std::string& value, int lowest, const std::string& what) {
  std::string reason;
  if (const int number = AddressProblem(value, lowest, reason); number != 0) RaiseError(number, 0, what + " " + reason);
}

void CheckMailConfig(const ExchangerConfig& config, const std::vector<int>& lines) {
  const MailConfigPlace place(lines);
  // Values 2 to 5; value 1 is read and used for nothing.
  const MailConfigValue addresses[] = {
      {config.ownZone, "zone"}, {config.ownNet, "net"}, {config.ownNode, "node"}, {config.ownPoint, "point"}};
  // Indexes count from 0 and the zone is the second value, hence i + 1. A zone starts at 1, the
  // other three at 0.
  for (std::size_t i = 0; i < 4; ++i) CheckAddressAt(place, i + 1, addresses[i], i == 0 ? 1 : 0);
  CheckDoorDir(place, 5, config.doorDir);
  CheckFolder(place, 6, {config.netmailDir, "netmail"}, W_OK | X_OK);
  // Received archives are deleted from it, and bad ones moved within it.
  CheckFolder(place, 7, {config.inboundDir, "inbound"}, R_OK | W_OK | X_OK);
}

void CheckNodeList(const NodeList& list) {
  int line = 1;
  for (const NodeEntry& entry : list.entries) {
    const MailConfigValue parts[] = {
        {entry.zone, "zone"}, {entry.net, "net"}, {entry.node, "node"}, {entry.point, "point"}};
    // `line` moves on with each value, so after one whole entry it stands at 5, the line where an
    // incomplete group is then reported.
    for (std::size_t i = 0; i < 4; ++i, ++line)
      CheckAddressNumber(parts[i].value, i == 0 ? 1 : 0,
                         "node.dat line " + std::to_string(line) + ": the " + parts[i].what + " " +
                             Quoted(parts[i].value));
  }
  if (list.endsInsideGroup)
    RaiseError(err::kInputPastEnd, 0,
               "node.dat line " + std::to_string(line) +
                   " begins a group of four lines that is not complete (a blank line at its end counts as one)");
}
