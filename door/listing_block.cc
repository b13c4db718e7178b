#include "door/listing_block.h"

#include <array>
#include <string_view>

#include "door/record_text.h"
#include "platform/text_trim.h"

namespace {

// Code page 437 frame characters.
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';

constexpr std::size_t kFrameColumn = 79;  // the right-hand frame character
constexpr std::string_view kCrLf = "\r\n";

struct FieldLine {
  std::string_view label;
  bool has_field;
  Field field;
};

const std::array<FieldLine, 11> kFieldLines = {{
    {" \xB3 UFO Shape: ", true, Field::Shape},
    {" \xB3 Date Sighted: ", true, Field::DateSighted},
    {" \xB3 City/County : ", true, Field::CityCounty},
    {" \xB3 State : ", true, Field::State},
    {" \xB3 Time : ", true, Field::Time},
    {" \xB3 Hynek Classification : ", true, Field::Hynek},
    {" \xB3 Witnesses : ", true, Field::Witnesses},
    {" \xB3 Sound : ", true, Field::Sound},
    {" \xB3 Duration : ", true, Field::Duration},
    {" \xB3 Comments : ", false, Field::Comments},
    {" \xB3 ", true, Field::Comments},
}};

// Pads `line` with blanks to column 78, then the frame and the line end; a
// line already past column 78 is ended as it is and the frame gets a line of
// its own.
void EndFramedLine(std::string& out, std::string line) {
  if (line.size() > kFrameColumn - 1) {
    out += line;
    out += kCrLf;
    line.clear();
  }
  line.resize(kFrameColumn - 1, ' ');
  out += line;
  out += kVertical;
  out += kCrLf;
}

}  // namespace

void AppendListingBlock(std::string& out, const SightingRecord& record) {
  out += "       " + std::string(16, '_');
  out += kCrLf;
  out += "      /" + std::string(16, ' ') + "\\";
  out += kCrLf;
  out += std::string(" ") + kTopLeft + std::string(3, kHorizontal) + "/ Sightings List   \\" +
         std::string(53, kHorizontal) + kTopRight;
  out += kCrLf;
  EndFramedLine(out, std::string(" ") + kVertical + "     " + std::string(15, '_'));
  EndFramedLine(out, std::string(" ") + kVertical);
  for (const FieldLine& f : kFieldLines) {
    std::string line(f.label);
    if (f.has_field) line += TrimRight(DisplayField(record, f.field));
    EndFramedLine(out, std::move(line));
  }
  out += std::string(" ") + kBottomLeft + std::string(76, kHorizontal) + kBottomRight;
  out += kCrLf;
}
