#include "bind/stored_line.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "book/cell_line.h"
#include "book/colour_schemes.h"
#include "book/line_decoder.h"

namespace quire {
namespace {

constexpr size_t kTabWidth = 8;

// A row's cells from the margin on; a tab is 8 blanks and a form feed one, as on the screen.
class CellRow {
 public:
  CellRow(const BookSettings& settings, uint8_t attr) { Put(' ', attr, settings.margin); }

  void Put(uint8_t ch, uint8_t attr, size_t count = 1) {
    if (ch == kTab) {
      ch = ' ';
      count *= kTabWidth;
    }
    if (ch == kFormFeed) ch = ' ';
    cells_.insert(cells_.end(), count, ShownCell{ch, attr});
  }

  // The cells' characters as a NulLine when all are in `text_attr`, else as an EscLine.
  std::string Stored(uint8_t text_attr) const {
    const bool one_colour =
        std::all_of(cells_.begin(), cells_.end(), [&](const ShownCell& c) { return c.attr == text_attr; });
    if (one_colour) {
      std::string chars;
      for (const ShownCell& c : cells_) chars += static_cast<char>(c.ch);
      if (std::optional<std::string> line = NulLineOf(chars)) return std::move(*line);
    }
    return EscLineOf(cells_);
  }

 private:
  std::vector<ShownCell> cells_;
};

// Emphasis codes switch the highlight on and off, as on the screen.
std::string ShownAsWritten(std::string_view bytes, const BookSettings& settings) {
  const SchemeAttrs scheme = SchemeFor(settings.scheme);
  CellRow row(settings, scheme.text);
  uint8_t attr = scheme.text;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (IsEmphasisOn(b)) {
      attr = scheme.highlight;
    } else if (IsEmphasisOff(b)) {
      attr = scheme.text;
    } else {
      row.Put(b, attr);
    }
  }
  return row.Stored(scheme.text);
}

// The code's own indentation stays in the text colour, so that the code colour starts where the
// code does.
std::string CodeLine(std::string_view bytes, const BookSettings& settings) {
  const size_t start = bytes.find_first_not_of(" \t\f");
  if (start == std::string_view::npos) return "";
  const SchemeAttrs scheme = SchemeFor(settings.scheme);
  CellRow row(settings, scheme.text);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (!IsEmphasisOn(b) && !IsEmphasisOff(b)) row.Put(b, i < start ? scheme.text : scheme.code);
  }
  return row.Stored(scheme.text);
}

}  // namespace

std::string StoredLineOf(const SourceLine& line, const BookSettings& settings) {
  switch (line.form) {
    case LineForm::kShownAsWritten:
      return ShownAsWritten(line.bytes, settings);
    case LineForm::kCode:
      return CodeLine(line.bytes, settings);
    case LineForm::kAsStored:
      break;
  }
  return line.bytes;
}

}  // namespace quire
