/*
 * Reads the configuration file named by Call.ConfigPath into the shared Call record and, for one
 * drop file type, the port and node into Caller. ReadCallArguments must run first, as it supplies
 * the path. Because the file is read later, a character set word in it replaces one from the
 * command line.
 */
#include "kit/state/door_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "dropfiles/caller_record.h"
#include "dropfiles/read_drop_file.h"
#include "kit/state/call_state.h"
#include "kit/state/call_arguments.h"
#include "platform/ascii_case.h"
#include "platform/dos_name.h"
#include "platform/error.h"
#include "platform/line_reader.h"

namespace {

constexpr const char* kEnvironmentNames[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

// GTUSER.BBS carries neither the port nor the node: the configuration does.
constexpr int kGtUserType = 9;

// "0", "abc" and "40000" all give 1; 32767 is the most an int16_t holds.
int16_t AtLeastOne(const std::string& text) {
  long value = LeadingNumber(text);
  return value < 1 || value > 32767 ? 1 : static_cast<int16_t>(value);
}

}  // namespace

std::string DropFilePathFrom(const std::string& line) {
  // Upper-casing comes first, so "%pcbdir%" is recognised too, while the values put in afterwards
  // keep their case.
  std::string path = Trimmed(UpperAscii(line));
  for (const char* name : kEnvironmentNames) {
    std::string marker = std::string("%") + name + "%";
    size_t at = path.find(marker);
    if (at == std::string::npos) continue;
    const char* value = std::getenv(name);
    // An unset variable leaves nothing in the marker's place. With PCBDRIVE as "C:",
    // "%PCBDRIVE%\X" becomes "C:\X".
    path.replace(at, marker.size(), value ? value : "");
  }
  return path;
}

void ReadDoorConfiguration() {
  // Trimming drops the blank that ReadCallArguments leaves at the end of the path.
  std::string path = Trimmed(Call.ConfigPath);
  // The spelling typed wins when that file exists: on Linux door.cfg and
  // DOOR.CFG may be two files.
  struct stat st{};
  std::string found = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : FindDosName(path);
  if (found.empty()) RaiseError(err::kFileNotFound, 0, path);
  std::ifstream in(found, std::ios::binary);
  if (!in) RaiseErrno(errno, 0, path);
  // All four lines are read before any is stored, so a file that is too short raises the error
  // with Call unchanged.
  std::vector<std::string> lines(4);
  for (auto& line : lines)
    if (!ReadCrLfLine(in, line)) RaiseError(err::kInputPastEnd, 0, path);
  Call.DropFilePath = DropFilePathFrom(lines[0]);
  Call.SystemName = Trimmed(lines[1]);
  Call.SysopFirstName = Trimmed(lines[2]);
  Call.SysopLastName = Trimmed(lines[3]);
  Call.SysopName = Call.SysopFirstName + " " + Call.SysopLastName;
  // Port, then node, are taken from the stream only for this type; for others the next line
  // already goes to the word loop.
  if (DropFileTypeFor(Call.DropFilePath) == kGtUserType) {
    std::string port, node;
    if (ReadCrLfLine(in, port)) Caller.ComPort = AtLeastOne(port);
    else Caller.ComPort = 1;
    if (ReadCrLfLine(in, node)) Caller.NodeNumber = AtLeastOne(node);
    else Caller.NodeNumber = 1;
  }
  // Lines after those are the caller's-line words; anything else is ignored.
  for (std::string extra; ReadCrLfLine(in, extra);) ApplyLineWord(Trimmed(extra));
}
