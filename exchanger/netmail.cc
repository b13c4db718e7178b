/*
 * Builds a stored netmail message in memory and puts it on disk under a number. NetmailBytes
 * converts the addresses, fills a header of fixed offsets and appends the control lines.
 * StageNetmail writes those bytes to a temporary name and syncs them, and PublishNetmail then
 * moves the file to its number; WriteNetmail runs the two in that order. Failures are raised as
 * errors, except that a taken number makes PublishNetmail return false.
 */
#include "exchanger/netmail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "exchanger/address_value.h"
#include "exchanger/file_moves.h"
#include "platform/durable_file.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Text, one NUL, blanks to the field's width; cut at the width.
void PutText(std::string& header, std::size_t offset, std::size_t width, const std::string& text) {
  // A 20-character text in a 36-byte field gets its NUL at index 20 and 15 blanks after it. A text
  // as long as the field or longer is cut and loses its NUL, which is why CheckAttachedPath limits
  // the subject beforehand.
  std::string field = text + '\0';
  field.resize(width, ' ');
  header.replace(offset, width, field);
}

void PutWord(std::string& header, std::size_t offset, int16_t value) {
  // Low byte first, whatever the machine's own order: 300 is 0x012C and is stored as 2C 01. The
  // unsigned copy keeps a negative value's sign out of the shift.
  const auto v = static_cast<uint16_t>(value);
  header[offset] = static_cast<char>(v & 0xFF);
  header[offset + 1] = static_cast<char>(v >> 8);
}

bool IsDosPath(const std::string& dir) {
  // A bare drive such as "D:" counts too, though it holds no backslash. The cast is needed because
  // isalpha is undefined for negative char values.
  return dir.find('\\') != std::string::npos ||
         (dir.size() >= 2 && dir[1] == ':' && std::isalpha(static_cast<unsigned char>(dir[0])));
}

void WriteAllOrRaise(int fd, std::string_view bytes, const std::string& path) {
  if (int e = WriteAll(fd, bytes)) RaiseErrno(e, 0, path);
}

void CloseChecked(OwnedFd& f, const std::string& path) {
  // A delayed write error can first show up at close, so the result is checked before the file is
  // published.
  if (int e = f.Close()) RaiseErrno(e, 0, path);
}

bool DirectoryExists(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string AttachedPath(const std::string& doorDir, const std::string& archiveName) {
  return doorDir + (IsDosPath(doorDir) ? "\\" : "/") + archiveName;
}

void CheckAttachedPath(const std::string& doorDir) {
  // The name here stands in for a real archive name of the same 12 characters; its length is what
  // counts.
  const std::string path = AttachedPath(doorDir, "MMDDSSmm.UFO");
  if (path.find_first_of(" ,") != std::string::npos)
    RaiseError(err::kBadFileName, 0, "the door directory \"" + doorDir + "\" holds a blank or a comma");
  // A directory of 58 characters gives 58 + 1 + 12 = 71 and fits; one of 59 gives 72 and is
  // refused. The 13 below is the separator and the name.
  if (path.size() > kSubjectFieldSize - 1)
    RaiseError(err::kBadFileName, 0,
               "the door directory \"" + doorDir + "\" is too long for a netmail subject (at most " +
                   std::to_string(kSubjectFieldSize - 1 - 13) + " characters)");
}

void CheckOwnAddress(const ExchangerConfig& config) {
  // The converted values are dropped; the conversion is run for the error it raises.
  for (const std::string* value : {&config.ownZone, &config.ownNet, &config.ownNode, &config.ownPoint})
    AddressValue(*value);
}

std::string NetmailDateTime(const DateTime& t) {
  char text[32];
  // A month outside 1 to 12 must not index the table.
  const char* month = t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "???";
  // The remainders keep each number to two digits, so a normal date gives 19 characters: 1994
  // becomes 94.
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.day % 100, month, t.year % 100, t.hour % 100,
                t.minute % 100, t.second % 100);
  return text;
}

std::string NetmailBytes(const ExchangerConfig& config, const NodeEntry& entry, const std::string& archiveName,
                         const DateTime& when) {
  const int16_t destZone = AddressValue(entry.zone), destNet = AddressValue(entry.net);
  const int16_t destNode = AddressValue(entry.node), destPoint = AddressValue(entry.point);
  const int16_t origZone = AddressValue(config.ownZone), origNet = AddressValue(config.ownNet);
  const int16_t origNode = AddressValue(config.ownNode), origPoint = AddressValue(config.ownPoint);

  std::string header(kStoredMessageHeaderSize, '\0');
  PutText(header, 0, 36, "Zarkpost Version 1.0");
  PutText(header, 36, 36, "Zarkane Version 5.0");
  PutText(header, 72, kSubjectFieldSize, AttachedPath(config.doorDir, archiveName));
  // The 19 characters and one blank fill the 20 bytes exactly; another length would shift all the
  // words after them.
  header.replace(144, 20, NetmailDateTime(when) + " ");
  PutWord(header, 164, 0);  // timesRead
  PutWord(header, 166, destNode);
  PutWord(header, 168, origNode);
  PutWord(header, 170, 0);  // cost
  // The nets go origin first, unlike the nodes, zones and points, which go destination first.
  PutWord(header, 172, origNet);
  PutWord(header, 174, destNet);
  PutWord(header, 176, destZone);
  PutWord(header, 178, origZone);
  PutWord(header, 180, destPoint);
  PutWord(header, 182, origPoint);
  PutWord(header, 184, 0);  // replyTo
  PutWord(header, 186, static_cast<int16_t>(kNetmailAttribute));
  PutWord(header, 188, 0);  // nextReply

  // Made from the converted numbers, not the configured texts, so the control lines agree with the
  // header words.
  const std::string orig = std::to_string(origZone) + ":" + std::to_string(origNet) + "/" + std::to_string(origNode);
  const std::string dest = std::to_string(destZone) + ":" + std::to_string(destNet) + "/" + std::to_string(destNode);
  // The \x01 is a literal of its own because the hex escape would otherwise take the F of FLAGS as
  // a further digit.
  std::string text = "\x01" "FLAGS KFS \r\n";
  text += "\x01" "MSGID: " + orig + "\r\n";
  text += "\x01" "INTL " + dest + " " + orig + "\r\n";
  // A tosser takes points only from these lines; without them a message to
  // a point goes to its boss node.
  if (origPoint != 0) text += "\x01" "FMPT " + std::to_string(origPoint) + "\r\n";
  if (destPoint != 0) text += "\x01" "TOPT " + std::to_string(destPoint) + "\r\n";
  text += "\x01" "PID: zarkpost v1.00 brask100\r\n";
  return header + text;
}

void StageNetmail(const ExchangerConfig& config, const NodeEntry& entry,
                  const std::string& archiveName, const std::string& staged) {
  // Built before the disk is touched, so an address that does not convert raises with no file
  // removed or created.
  const std::string bytes = NetmailBytes(config, entry, archiveName, Now());
  ::unlink(staged.c_str());  // what a killed run began
  // O_EXCL makes the open fail if the name has come back since the unlink, even as a link.
  OwnedFd f(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!f.Valid()) {
    if (errno == ENOENT && !DirectoryExists(config.netmailDir)) RaiseError(err::kPathNotFound, 0, config.netmailDir);
    RaiseErrno(errno, 0, staged);
  }
  try {
    WriteAllOrRaise(f.Get(), bytes, staged);
    // The contents must reach the disk before the message gets its number, or a crash could leave
    // a numbered file with missing data.
    SyncDescriptor(f.Get(), staged);
    CloseChecked(f, staged);
  } catch (...) {
    ::unlink(staged.c_str());
    throw;
  }
  // Syncing the folder makes the new name itself last; a resumed run reads a missing staged file
  // as a published one.
  SyncFolder(config.netmailDir);
}

bool PublishNetmail(const std::string& staged, const std::string& netmailDir, int16_t number) {
  // On false the staged file is still there, and the caller has to remove it or try another
  // number.
  return MoveUnlessThere(staged, MessagePath(netmailDir, number));
}

std::string MessagePath(const std::string& netmailDir, int16_t number) {
  return netmailDir + "/" + std::to_string(number) + ".msg";
}

void WriteNetmail(const ExchangerConfig& config, const NodeEntry& entry,
                  const std::string& archiveName, int16_t number) {
  // Written whole under a name no tosser reads, then moved into place: a
  // mailer never sees half a message, and the move never replaces another
  // program's message of the same number.
  const std::string staged =
      config.netmailDir + "/.zarkpost-" + std::to_string(::getpid()) + ".new";
  StageNetmail(config, entry, archiveName, staged);
  if (!PublishNetmail(staged, config.netmailDir, number)) {
    ::unlink(staged.c_str());
    RaiseError(err::kFileAlreadyExists, 0, MessagePath(config.netmailDir, number));
  }
}
