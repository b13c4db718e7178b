// MAIL.CFG and node.dat as a sysop (or a slip of an editor) leaves them.
// Invariant: MAIL.CFG gives its eight values or "Input past end of file",
// with the line of each value in order; node.dat's groups, written back
// one value a line, read back as the same groups.
#include <string>
#include <vector>

#include "exchanger/mail_config.h"
#include "exchanger/node_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    std::vector<int> lines;
    const std::vector<std::string> fields = ReadInputFields(text, 8, &lines);
    FUZZ_CHECK(fields.size() == 8 && lines.size() == 8, "fields " + std::to_string(fields.size()));
    for (std::size_t i = 1; i < lines.size(); ++i)
      FUZZ_CHECK(lines[i - 1] <= lines[i] && lines[0] >= 1, Visible(text));
    const ExchangerConfig config = ParseMailConfig(text);
    FUZZ_CHECK(config.inboundDir == fields[7] && config.ownZone == fields[1], Visible(text));
  } catch (const DoorError& e) {
    FUZZ_CHECK(e.number() == err::kInputPastEnd, std::string(e.what()));
  }

  const NodeList nodes = ParseNodeList(text);
  std::string again;
  for (const NodeEntry& e : nodes.entries)
    again += e.zone + "\r\n" + e.net + "\r\n" + e.node + "\r\n" + e.point + "\r\n";
  const NodeList back = ParseNodeList(again);
  FUZZ_CHECK(back.entries.size() == nodes.entries.size() && !back.endsInsideGroup, Visible(again));
  for (std::size_t i = 0; i < back.entries.size(); ++i)
    FUZZ_CHECK(JoinAddress(back.entries[i]) == JoinAddress(nodes.entries[i]), Visible(again));
  return 0;
}
