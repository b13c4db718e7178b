#include "kit/output/colour_markup.h"

#include <vector>

#include "kit/output/ansi_colour.h"

namespace {

struct Marker {
  char c;
  int colour;
};

constexpr Marker kMarkers[] = {
    {'@', 11}, {'^', 12}, {'|', 13}, {'{', 14}, {'}', 15}, {'~', 9}, {'`', 10},
};

bool IsModifier(char c) { return c == '*' || c == '%'; }

// The coloured copy as it is rewritten, with a tag per byte telling the
// caller's text apart from inserted colour sequences. The plain copy is the
// text bytes that survive, so it always matches what the coloured copy shows.
struct Tagged {
  std::string bytes;
  std::vector<bool> text;

  void AddSequence(const std::string& s) {
    bytes += s;
    text.insert(text.end(), s.size(), false);
  }
  void AddSlice(const Tagged& from, size_t begin, size_t end) {
    bytes.append(from.bytes, begin, end - begin);
    text.insert(text.end(), from.text.begin() + begin, from.text.begin() + end);
  }
  size_t size() const { return bytes.size(); }
};

// The next text byte from `from` on that is a marker with a later partner.
size_t FindOpening(const Tagged& t, size_t from, size_t* closing) {
  for (size_t p = from; p < t.size(); ++p) {
    if (!t.text[p] || MarkerColour(t.bytes[p]) < 0) continue;
    for (size_t q = p + 1; q < t.size(); ++q) {
      if (t.text[q] && t.bytes[q] == t.bytes[p]) {
        *closing = q;
        return p;
      }
    }
  }
  return std::string::npos;
}

bool TextAt(const Tagged& t, size_t i, char c) { return t.text[i] && t.bytes[i] == c; }

}  // namespace

int MarkerColour(char c) {
  for (const auto& m : kMarkers)
    if (m.c == c) return m.colour;
  return -1;
}

MarkedText RenderMarkup(std::string_view text, int fg, int bg, bool blink, bool markup) {
  Tagged coloured;
  coloured.AddSequence(ColourSequence(fg, bg, blink));
  coloured.bytes += text;
  coloured.text.insert(coloured.text.end(), text.size(), true);

  if (markup) {
    size_t scan = 0;
    size_t q = 0;
    for (size_t p; (p = FindOpening(coloured, scan, &q)) != std::string::npos;) {
      int colour = MarkerColour(coloured.bytes[p]);
      bool dark = false;
      bool blinks = false;
      size_t prefix_end = p;
      if (p >= 2 && IsModifier(coloured.bytes[p - 1]) && IsModifier(coloured.bytes[p - 2]) &&
          coloured.bytes[p - 1] != coloured.bytes[p - 2] && coloured.text[p - 1] &&
          coloured.text[p - 2]) {
        dark = blinks = true;
        prefix_end = p - 2;
      } else if (p >= 1 && TextAt(coloured, p - 1, '*')) {
        dark = true;
        prefix_end = p - 1;
      } else if (p >= 1 && TextAt(coloured, p - 1, '%')) {
        blinks = true;
        prefix_end = p - 1;
      }
      if (dark) colour -= 8;

      Tagged next;
      next.AddSlice(coloured, 0, prefix_end);
      next.AddSequence(std::string(kAnsiReset));
      next.AddSequence(ColourSequence(colour, bg, blinks));
      next.AddSlice(coloured, p + 1, q);
      next.AddSequence(std::string(kAnsiReset));
      next.AddSequence(ColourSequence(fg, bg, blink));
      next.AddSlice(coloured, q + 1, coloured.size());
      coloured = std::move(next);
      // Markers inside the span are handled next; the sequences just put in
      // hold no marker characters.
      scan = p + 1;
    }
  }

  MarkedText out;
  out.coloured = coloured.bytes;
  for (size_t i = 0; i < coloured.size(); ++i)
    if (coloured.text[i]) out.plain += coloured.bytes[i];
  return out;
}
