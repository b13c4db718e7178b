/*
 * Decides from the command line alone what the program is to do. The arguments are joined into one
 * line, which is then normalised and compared with the words EDITOR and MONITOR. The help, version
 * and usage checks work on argc and argv instead, and answer only when at most one word follows
 * the program name. Nothing here prints or exits; the results are left to the caller to act on.
 */
#include "door/program_mode.h"

#include <charconv>
#include <string_view>

#include "platform/ascii_case.h"

std::string CommandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    // An empty last argument still adds its blank, so the line can end in one.
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::string NormalisedCommandLine(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return UpperAscii(line.substr(start));
}

// Trailing blanks survive the normalising, so "EDITOR " is not the editor.
bool IsEditorCommandLine(std::string_view line) { return NormalisedCommandLine(line) == "EDITOR"; }

// Returns nullopt when the line is not a MONITOR command at all, and a command with node -1 when
// it is one but its node is unusable, so that the two cases can be told apart.
std::optional<MonitorCommand> MonitorCommandLine(std::string_view line) {
  // Unlike the editor's check, this one drops trailing blanks too, so "monitor  " still lists the
  // nodes.
  std::string words = NormalisedCommandLine(line);
  while (!words.empty() && (words.back() == ' ' || words.back() == '\t')) words.pop_back();
  constexpr std::string_view kWord = "MONITOR";
  // A line shorter than the word compares unequal, so the substr below never starts past the end.
  if (words.compare(0, kWord.size(), kWord) != 0) return std::nullopt;
  std::string_view rest = std::string_view(words).substr(kWord.size());
  if (rest.empty()) return MonitorCommand{};
  if (rest.front() != ' ' && rest.front() != '\t') return std::nullopt;  // MONITORS.CFG, say
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  // Starts as watching an invalid node; only a complete, non-negative number replaces the -1.
  MonitorCommand command{false, -1};
  int node = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), node);
  // The number must reach the end of the text: for "3 4" the parse stops at the blank and node
  // stays -1. A number too large for an int sets ec and is refused the same way.
  if (ec == std::errc() && end == rest.data() + rest.size() && node >= 0) command.node = node;
  return command;
}

namespace {

constexpr const char* kUsage =
    "Usage: zarkane CONFIG [/FD] [/nn] [UTF8|CP437] [TELNET]   a call, as the BBS starts it\n"
    "       zarkane LOCAL                  a local call for the sysop\n"
    "       zarkane EDITOR                 the sysop's record editor for UFO.DAT\n"
    "       zarkane MONITOR [NODE]         list the running nodes, or watch one\n"
    "       zarkane --help | --version\n"
    "\n"
    "CONFIG is the door's configuration file (such as DOOR.CFG): the drop file's\n"
    "path (%PCBNODE%, %PCBDIR%, %PCBDRIVE%, %WCNODEID% replaced), the BBS's name,\n"
    "the sysop's first and last name, one per line. The drop file's name picks\n"
    "its kind: DOOR.SYS, DOOR32.SYS, CHAIN.TXT, DORINFOx.DEF, CALLINFO.BBS,\n"
    "PCBOARD.SYS, USERS.SYS, SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS.\n"
    "A DOOR32.SYS names the caller's line itself (its socket handle or stdio).\n"
    "\n"
    "/FD      the caller's line is standard input and output (a Linux BBS,\n"
    "         telnetd, inetd); port 0 in the drop file is that line too.\n"
    "/nn      without /FD, COM n of the drop file is the serial device ZARK_COMn\n"
    "         (else /dev/ttyS(n-1)); /nn or /%IRQ% gives its IRQ.\n"
    "UTF8, UTF-8, CP437   the caller's character set (else asked of the terminal).\n"
    "TELNET   the door is the caller's telnet server (inetd or socat on a raw\n"
    "         socket): it negotiates character mode and the window itself.\n"
    "         Behind a BBS or telnetd, which negotiated already, leave it out.\n"
    "These words may also stand as lines of their own in CONFIG.\n"
    "\n"
    "Environment: ZARK_COMn (serial device of COM n), PCBNODE (the node for the\n"
    "log before a drop file is read), PCBDIR, PCBDRIVE, WCNODEID, IRQ, PCBDAT\n"
    "(PCBOARD.DAT's path), ZARKANE_MONITOR_GROUP (the group that may watch the\n"
    "nodes), SHELL (the sysop's shell, F5), TERM (the sysop's terminal);\n"
    "for the launch scripts ZARK_DOOR_DIR and ZARK_SYSTEM_NAME. ZARKPOST_WAIT\n"
    "is zarkpost's (see zarkpost(1)).\n"
    "\n"
    "Run it in the door's directory. Files there: UFO.DAT, UFO.TMP; ZARK.LOG (one\n"
    "line per failure), HXWERK.ERR (run-time errors), NODES/<n>.sock (a running\n"
    "node, for MONITOR). Exit status: 0 after a call, 1 after a failure (in\n"
    "ZARK.LOG), 2 for this usage. See zarkane(1).\n";

}  // namespace

// The words are matched in lower case only; --HELP yields "" here but counts as an unknown option
// in AsksForUsage.
std::string ProgramInformation(int argc, char** argv) {
  if (argc != 2) return "";
  std::string_view word(argv[1]);
  if (word == "--help" || word == "-h") return kUsage;
  if (word == "--version") return std::string("zarkane ") + kDoorVersion + "\n";
  return "";
}

// --help and --version also pass this test because of their leading dash, so ProgramInformation
// has to be asked first for them to get their own answer.
bool AsksForUsage(int argc, char** argv) {
  if (argc == 1) return true;
  if (argc != 2) return false;
  std::string word = UpperAscii(argv[1]);
  // The size check keeps a lone "-" from counting as an option.
  if (word == "HELP" || word == "?" || word == "/?" || word == "/H") return true;
  // An option the door does not know (-V, -?, --usage): no configuration
  // file is named like that, and a BBS never passes one.
  return word.size() > 1 && word[0] == '-';
}

std::string UsageText() { return kUsage; }
