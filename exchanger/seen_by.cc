#include "exchanger/seen_by.h"

#include "exchanger/text_file.h"
#include "platform/error.h"

void AppendSeenBy(const std::string& path, const ExchangerConfig& config) {
  AppendTextLines(path, {config.ownZone, config.ownNet, config.ownNode, config.ownPoint});
}

NodeEntry ReadSenderAddress(const std::string& path) {
  const auto lines = TextLines(ReadTextFile(path));
  if (lines.size() < 4) RaiseError(err::kInputPastEnd, 0, path + " holds fewer than four lines");
  return NodeEntry{lines[0], lines[1], lines[2], lines[3]};
}
