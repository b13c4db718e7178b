/*
 * Builds small networks of door directories on disk, runs an exchanger in them and carries the
 * resulting messages from node to node. A node's files are laid out first: MAIL.CFG and the
 * folders by MakeTestNode, then node.dat, which the old-style run reads as it starts. That run
 * packs UFO.TMP into an archive and writes one message per peer; CarryNetmail copies the archive
 * into each destination's inbound, where that node's next run finds it. The nodes share nothing in
 * memory but the counter behind the old-style archive names; everything else passes through files.
 */
#include "support/exchanger_network.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "exchanger/mail_config.h"
#include "exchanger/netmail.h"
#include "exchanger/node_list.h"
#include "platform/zip_archive.h"
#include "support/piped_run.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Low byte first: the bytes 0x10 0x27 give 0x2710, which is 10000. The casts matter where char is
// signed, since a byte of 0x80 or more would otherwise fill the upper bits with ones. The caller
// sees to it that at + 1 lies inside the string.
int Word(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// The number starts after the 0x01 byte, the kludge's name and one blank, hence size + 2.
// Conversion stops at the first character that is not a digit, so "INTL 2:5/6 1:3/4" gives 2, the
// destination's zone. A kludge without a number makes std::stoi throw.
int ControlValue(const std::string& text, const std::string& kludge, int fallback) {
  const auto at = text.find("\x01" + kludge + " ");
  if (at == std::string::npos) return fallback;
  return std::stoi(text.substr(at + kludge.size() + 2));
}

}  // namespace

std::string ZarkpostProgram() {
  // An empty ZARK_ZARKPOST counts as not set.
  const char* other = std::getenv("ZARK_ZARKPOST");
  return other && *other ? other : ZARKPOST_PATH;
}

ZarkpostOutput RunZarkpost(const std::string& dir) {
  PipedResult run = RunPiped({ZarkpostProgram()}, dir, "");
  return {run.exit_code, std::move(run.out), std::move(run.err)};
}

ZarkpostOutput RunZarkpostWith(const std::string& dir,
                               const std::vector<std::string>& environment) {
  // Going through env gives the settings to zarkpost alone and leaves this process's environment
  // as it is. The program must follow the settings, because env runs the first word that has no
  // equals sign.
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(ZarkpostProgram());
  PipedResult run = RunPiped(argv, dir, "");
  return {run.exit_code, std::move(run.out), std::move(run.err)};
}

std::vector<std::string> PreloadFaults(const std::vector<std::string>& settings) {
#ifdef ZARK_FS_FAULTS_PATH
  std::vector<std::string> env = settings;
  env.push_back(std::string("LD_PRELOAD=") + ZARK_FS_FAULTS_PATH);
  // The sanitizer's runtime is not first in line under a preload.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept in front: "a=1" becomes
  // "a=1:verify_asan_link_order=0".
  env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0");
  return env;
#else
  (void)settings;
  // Without the library the settings are dropped too, so an empty result tells the caller that no
  // faults can be injected.
  return {};
#endif
}

std::string TestNode::Address() const {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node) + "." + std::to_string(point);
}

TestNode MakeTestNode(const std::string& dir, int zone, int net, int node, int point) {
  TestNode n{dir, zone, net, node, point};
  fs::create_directories(n.Netmail());
  fs::create_directories(n.Inbound());
  // Eight lines told apart by position alone: title, zone, net, node, point, door directory,
  // netmail, inbound. OldStyleRun doesn't read this file but takes the same values from the
  // TestNode.
  WriteWholeFile(dir + "/MAIL.CFG", "Test network\r\n" + std::to_string(zone) + "\r\n" + std::to_string(net) +
                                        "\r\n" + std::to_string(node) + "\r\n" + std::to_string(point) + "\r\n" +
                                        dir + "\r\n" + n.Netmail() + "\r\n" + n.Inbound() + "\r\n");
  return n;
}

void WriteNodeList(const TestNode& node, const std::vector<const TestNode*>& peers) {
  std::string text;
  for (const TestNode* p : peers)
    text += std::to_string(p->zone) + "\r\n" + std::to_string(p->net) + "\r\n" + std::to_string(p->node) + "\r\n" +
            std::to_string(p->point) + "\r\n";
  WriteWholeFile(node.dir + "/node.dat", text);
}

// ShapesOf gives the tag back from the first 25 bytes of the record, so a longer tag cannot come
// back whole.
SightingRecord TaggedSighting(const std::string& tag) {
  SightingRecord r;
  r.Set(Field::Shape, tag);
  r.Set(Field::Comments, "SEEN BY " + tag);
  return r;
}

namespace {
std::vector<std::string> ShapesOfBytes(const std::string& bytes) {
  std::vector<std::string> shapes;
  // A partial record at the end of the file is left out.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    std::string shape = bytes.substr(at, 25);
    // For a shape of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    shape.erase(shape.find_last_not_of(' ') + 1);
    shapes.push_back(shape);
  }
  return shapes;
}
}  // namespace

std::vector<std::string> ShapesOf(const std::string& path) { return ShapesOfBytes(ReadWholeFile(path)); }

std::vector<std::string> ArchivedShapes(const std::string& archive) {
  ScratchDir out;
  ZipExtractExpected(archive, {{"SEENBY.DAT", 4096}, {"UFO.TMP", 64u << 20}}, out.path());
  return ShapesOf(out.File("UFO.TMP"));
}

StoredMessage ReadStoredMessage(const std::string& path) {
  const std::string b = ReadWholeFile(path);
  // Covers every fixed offset below: the last word read, at 186, ends at byte 187, and the text
  // starts at 190.
  if (b.size() < 190) throw std::runtime_error(path + ": shorter than a message header");
  StoredMessage m;
  m.subject = b.substr(72, 72);
  // A subject that fills all 72 bytes has no NUL; the min turns npos into the size, because erase
  // throws on a position beyond the end.
  m.subject.erase(std::min(m.subject.find('\0'), m.subject.size()));
  m.text = b.substr(190);
  m.destNode = Word(b, 166);
  m.destNet = Word(b, 174);
  // The INTL line wins over the header's zone word. The point comes from TOPT alone and is 0
  // without it. Both look in m.text, which must be filled by now.
  m.destZone = ControlValue(m.text, "INTL", Word(b, 176));
  m.destPoint = ControlValue(m.text, "TOPT", 0);
  m.attribute = Word(b, 186);
  return m;
}

int CarryNetmail(const std::vector<TestNode*>& nodes) {
  int carried = 0;
  // Several messages can name the same attached file, as Send writes one for each peer. Deleting
  // it after the first copy would leave the others nothing to copy, so the names are gathered here
  // and removed after the last message.
  std::set<std::string> sent_files;
  for (TestNode* from : nodes) {
    // The names are collected before any message is deleted, so the folder doesn't change under
    // the iterator. Sorting makes the order repeatable, though it is by text: 10.msg comes before
    // 2.msg.
    std::vector<fs::path> messages;
    for (const auto& e : fs::directory_iterator(from->Netmail()))
      if (e.path().extension() == ".msg") messages.push_back(e.path());
    std::sort(messages.begin(), messages.end());
    for (const auto& msg : messages) {
      const StoredMessage m = ReadStoredMessage(msg.string());
      // 0x10 is the file-attach bit; other messages stay where they are.
      if ((m.attribute & 0x10) == 0) continue;
      TestNode* to = nullptr;
      for (TestNode* n : nodes)
        if (n->zone == m.destZone && n->net == m.destNet && n->node == m.destNode && n->point == m.destPoint) to = n;
      if (to == nullptr) throw std::runtime_error(msg.string() + ": no node has its destination");
      const std::string name = fs::path(m.subject).filename().string();
      std::string target = to->Inbound() + "/" + name;
      // An archive still waiting under the same name is not overwritten: the second X.UFO arrives
      // as X.UFO.1, the third as X.UFO.2.
      for (int k = 1; fs::exists(target); ++k) target = to->Inbound() + "/" + name + "." + std::to_string(k);
      // The subject is opened as a path, so a relative one counts from the test's working
      // directory, not from the node's. A failed copy throws before the message is removed.
      fs::copy_file(m.subject, target);
      ++carried;
      sent_files.insert(m.subject);
      fs::remove(msg);  // KillSent
    }
  }
  for (const auto& f : sent_files) fs::remove(f);  // KFS
  return carried;
}

namespace {

// One run of the old exchanger on one node. It keeps a reference to the node, which must outlive
// it, and reads the peers and the highest message number once, at the start.
struct OldStyleRun {
  const TestNode& node;
  ExchangerConfig config;
  std::vector<NodeEntry> peers;
  int number = 2;

  explicit OldStyleRun(const TestNode& n) : node(n) {
    config.ownZone = std::to_string(n.zone);
    config.ownNet = std::to_string(n.net);
    config.ownNode = std::to_string(n.node);
    config.ownPoint = std::to_string(n.point);
    config.doorDir = n.dir;
    config.netmailDir = n.Netmail();
    config.inboundDir = n.Inbound();
    peers = ParseNodeList(ReadWholeFile(n.dir + "/node.dat")).entries;
    // New messages go above the highest one present: 2.msg and 7.msg make the next number 8, and
    // an empty folder starts at 2. The names must be numeric, or std::stoi throws.
    for (const auto& e : fs::directory_iterator(n.Netmail()))
      if (e.path().extension() == ".msg") number = std::max(number, std::stoi(e.path().stem().string()) + 1);
  }
  std::string OwnLines() const {
    return config.ownZone + "\r\n" + config.ownNet + "\r\n" + config.ownNode + "\r\n" + config.ownPoint + "\r\n";
  }
  // Node 7 with the counter at 3 gives 90070003.UFO. The counter is shared by all runs in the
  // process, so nodes 7 and 107, whose last two digits agree, still get different names.
  std::string NewArchiveName() const {
    static int counter = 0;
    return std::to_string(90000000 + (node.node % 100) * 10000 + (++counter % 10000)) + ".UFO";
  }
  void Send(const std::string& records, const std::string& senderText) {
    std::string name;
    for (const NodeEntry& peer : peers) {
      if (JoinAddress(peer) == senderText) continue;
      // The archive is made for the first peer that is not the sender and shared by the rest; when
      // nobody is left to send to, none is made.
      if (name.empty()) {
        name = NewArchiveName();
        ScratchDir tmp;
        WriteWholeFile(tmp.File("SEENBY.DAT"), OwnLines());
        WriteWholeFile(tmp.File("UFO.TMP"), records);
        ZipAddOrReplace(node.dir + "/" + name, "SEENBY.DAT", tmp.File("SEENBY.DAT"));
        ZipAddOrReplace(node.dir + "/" + name, "UFO.TMP", tmp.File("UFO.TMP"));
      }
      WriteNetmail(config, peer, name, static_cast<int16_t>(number++));
    }
  }
};

}  // namespace

void RunOldStyleExchanger(const TestNode& node) {
  OldStyleRun run(node);
  const std::string ufoTmp = node.dir + "/UFO.TMP";
  if (fs::exists(ufoTmp)) {
    const std::string records = ReadWholeFile(ufoTmp);
    // The records are in memory by now; a UFO.TMP left behind would be packed again by the next
    // run.
    fs::remove(ufoTmp);
    run.Send(records, "");
  }
  std::vector<std::pair<fs::file_time_type, fs::path>> received;
  // Searching the whole path for ".UFO", not comparing the extension, also finds the X.UFO.1 names
  // that CarryNetmail gives.
  for (const auto& e : fs::directory_iterator(node.Inbound()))
    if (e.is_regular_file() && e.path().string().find(".UFO") != std::string::npos)
      received.emplace_back(e.last_write_time(), e.path());
  if (received.empty()) return;
  // Oldest first, and by path where the times are equal. Only the first is tossed; the others wait
  // for later runs.
  std::sort(received.begin(), received.end());
  ScratchDir out;
  ZipExtractExpected(received[0].second.string(), {{"SEENBY.DAT", 4096}, {"UFO.TMP", 64u << 20}}, out.path());
  const std::string records = ReadWholeFile(out.File("UFO.TMP"));
  std::string database = ReadWholeFile(node.dir + "/UFO.DAT");
  WriteWholeFile(node.dir + "/UFO.DAT", database + records);
  fs::remove(received[0].second);
  std::string sender;
  std::size_t at = 0;
  const std::string seen = ReadWholeFile(out.File("SEENBY.DAT"));
  // Joins the four lines into the form that Send compares with its peers: 1, 100, 7 and 0 become
  // "1:100/7.0". Each of the lines has to end in CR LF.
  for (int line = 0; line < 4; ++line) {
    const std::size_t end = seen.find("\r\n", at);
    sender += (line == 0 ? "" : line == 1 ? ":" : line == 2 ? "/" : ".") + seen.substr(at, end - at);
    at = end + 2;
  }
  run.Send(records, sender);
}
