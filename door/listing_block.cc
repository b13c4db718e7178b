#include "door/listing_block.h"

#include <array>
#include <string>
#include <string_view>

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

// The block of a record whose fields are all blank, and where each field's
// text goes in it: every line but the comment's has room for its field's
// full width, so a record's block is this one with its fields written over
// the blanks (trailing blanks are then the template's own).
struct BlockTemplate {
  std::string text;
  std::array<std::size_t, 9> field_at{};  // the fields before the comments, in line order
  std::size_t comment_line_at = 0;        // where the comment's line begins
  std::string tail;                       // the lines after the comment's
};

const BlockTemplate& Template() {
  static const BlockTemplate t = [] {
    BlockTemplate b;
    std::string& out = b.text;
    out += "       " + std::string(16, '_');
    out += kCrLf;
    out += "      /" + std::string(16, ' ') + "\\";
    out += kCrLf;
    out += std::string(" ") + kTopLeft + std::string(3, kHorizontal) + "/ Sightings List   \\" +
           std::string(53, kHorizontal) + kTopRight;
    out += kCrLf;
    EndFramedLine(out, std::string(" ") + kVertical + "     " + std::string(15, '_'));
    EndFramedLine(out, std::string(" ") + kVertical);
    std::size_t field = 0;
    for (const FieldLine& f : kFieldLines) {
      if (f.has_field && f.field == Field::Comments) b.comment_line_at = out.size();
      else if (f.has_field) b.field_at[field++] = out.size() + f.label.size();
      EndFramedLine(out, std::string(f.label));
    }
    b.tail = std::string(" ") + kBottomLeft + std::string(76, kHorizontal) + kBottomRight;
    b.tail += kCrLf;
    out += b.tail;
    return b;
  }();
  return t;
}

// Copies `text` to `to` with control bytes as blanks, as the screens show them.
void CopyShown(char* to, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    to[i] = static_cast<unsigned char>(c) < 32 ? ' ' : c;
  }
}

// The length of `text` shown, without its trailing blanks (control bytes too
// are blanks).
std::size_t ShownLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return n;
}

}  // namespace

void AppendListingBlock(std::string& out, const SightingRecord& record) {
  const BlockTemplate& t = Template();
  const std::size_t start = out.size();
  const std::string_view comment = record.Get(Field::Comments);
  const std::size_t comment_length = ShownLength(comment);
  constexpr std::size_t kCommentRoom = kFrameColumn - 1 - 3;  // after " │ "
  const bool comment_fits = comment_length <= kCommentRoom;
  out.append(t.text, 0, comment_fits ? t.text.size() : t.comment_line_at);
  char* block = out.data() + start;
  std::size_t field = 0;
  for (const FieldLine& f : kFieldLines) {
    if (!f.has_field || f.field == Field::Comments) continue;
    CopyShown(block + t.field_at[field++], record.Get(f.field));
  }
  if (comment_fits) {
    CopyShown(block + t.comment_line_at + 3, comment.substr(0, comment_length));
    return;
  }
  // Too long for its frame: the line ends after the comment, the frame
  // follows on a line of its own.
  out.append(t.text, t.comment_line_at, 3);
  const std::size_t at = out.size();
  out.resize(at + comment_length);
  CopyShown(out.data() + at, comment.substr(0, comment_length));
  out += kCrLf;
  out.append(kFrameColumn - 1, ' ');
  out += kVertical;
  out += kCrLf;
  out += t.tail;
}
