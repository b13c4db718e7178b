#include "exchanger/mail_config.h"

#include "exchanger/text_file.h"
#include "platform/error.h"
#include "platform/dos_name.h"

namespace {

bool LineEnd(char c) { return c == '\r' || c == '\n'; }

// One field from `pos`: what INPUT # of a string reads.
std::string NextField(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::string value;
  if (pos < text.size() && text[pos] == '"') {
    ++pos;
    while (pos < text.size() && text[pos] != '"' && !LineEnd(text[pos])) value += text[pos++];
    if (pos < text.size() && text[pos] == '"') ++pos;
    // Anything between the closing quote and the delimiter is dropped.
    while (pos < text.size() && text[pos] != ',' && !LineEnd(text[pos])) ++pos;
  } else {
    while (pos < text.size() && text[pos] != ',' && !LineEnd(text[pos])) value += text[pos++];
    // Blanks before the delimiter are not part of a value; a directory with
    // a blank left at its end would name no directory at all.
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  if (pos < text.size()) {
    if (text[pos] == ',') {
      ++pos;
    } else if (text[pos] == '\r') {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    } else {
      ++pos;
    }
  }
  return value;
}

}  // namespace

std::vector<std::string> ReadInputFields(const std::string& raw, std::size_t count, std::vector<int>* lines) {
  const std::string text = DosTextContent(raw);
  std::vector<std::string> fields;
  std::size_t pos = 0;
  int line = 1;
  std::size_t counted = 0;  // line ends before `counted` are in `line`
  if (lines != nullptr) lines->clear();
  while (fields.size() < count) {
    if (pos >= text.size()) RaiseError(err::kInputPastEnd, 0, "MAIL.CFG holds fewer than eight values");
    // The field begins after its leading blanks; a CR LF is one line end.
    std::size_t start = pos;
    while (start < text.size() && text[start] == ' ') ++start;
    for (; counted < start; ++counted) {
      const bool crBeforeLf = text[counted] == '\r' && counted + 1 < text.size() && text[counted + 1] == '\n';
      if (LineEnd(text[counted]) && !crBeforeLf) ++line;
    }
    if (lines != nullptr) lines->push_back(line);
    fields.push_back(NextField(text, pos));
  }
  return fields;
}

ExchangerConfig ParseMailConfig(const std::string& text, std::vector<int>* lines) {
  auto v = ReadInputFields(text, 8, lines);
  return ExchangerConfig{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

std::string OpenMailConfig() {
  const std::string path = FindDosName("MAIL.CFG");
  if (path.empty()) RaiseError(err::kFileNotFound, 0, "MAIL.CFG");
  return ReadTextFile(path);
}
