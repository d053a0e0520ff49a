// The page renderer over images made from random bytes (raw_image.h): every line drawn at every
// column offset the reader can reach, 0 to 193, and then the bars and a page at a random place on
// a screen of random height. A row is drawn whole, from column 1 to 80, since the reader never
// clears a page before drawing it, and nothing outside it is touched; a panned row of the book
// starts with the left marker; the margin is blank; a row past the last line is blank.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "book/book.h"
#include "book/line_decoder.h"
#include "console/screen.h"
#include "text/strings.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/raw_image.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire::fuzz {
namespace {

constexpr int kMaxColumnOffset = 193;
// Rows are checked on a screen of three, drawn into the middle one: a write past column 80 would
// show in the row below it.
constexpr int kCheckRows = 3;
constexpr int kRow = 2;
// Every line is drawn twice at every offset: a few short lines keep a run fast.
constexpr int kMaxLines = 12;
constexpr size_t kMaxText = 512;

struct Rig {
  explicit Rig(BookImage raw, int rows = kCheckRows) : image(std::move(raw)), screen(rows) {
    view.LineCount = book.LineCount();
    view.ScreenRows = rows;
    view.MarginString = RepeatChar(' ', image.MarginWidth());
  }
  BookImage image;
  Book book{image};
  LineDecoder decoder{book};
  Screen screen;
  ViewState view;
  Renderer renderer{screen, book, decoder, view};
};

using Row = std::array<Cell, kScreenColumns>;

// Two fillings no drawn row is likely to hold both of.
constexpr Cell kSentinels[2] = {{0xFE, 0xEE}, {0x01, 0x11}};

Screen Filled(Cell sentinel) {
  Screen screen(kCheckRows);
  screen.PutString(1, 1, sentinel.attr, RepeatChar(sentinel.ch, kScreenColumns * kCheckRows));
  return screen;
}

Row RowCells(const Screen& screen, int row) {
  Row cells;
  const size_t first = static_cast<size_t>((row - 1) * kScreenColumns);
  std::memcpy(cells.data(), &screen.frame().cells[first], sizeof cells);
  return cells;
}

bool Same(const Row& a, const Row& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

// Fills the screen with sentinel `which`, draws the line into kRow and returns that row; every
// other row must still hold the sentinel.
Row DrawOver(Rig& rig, uint16_t line, int which) {
  static const Screen kFilled[2] = {Filled(kSentinels[0]), Filled(kSentinels[1])};
  rig.screen = kFilled[which];
  rig.renderer.DrawRow(line, kRow);
  Row filled;
  filled.fill(kSentinels[which]);
  for (int row = 1; row <= kCheckRows; ++row) {
    if (row != kRow) Require(Same(RowCells(rig.screen, row), filled), "a row is drawn only into its row");
  }
  return RowCells(rig.screen, kRow);
}

// The line drawn twice over different cells: no cell of the sentinel may show through.
void CheckRow(Rig& rig, uint16_t line) {
  const Row first = DrawOver(rig, line, 0);
  const Row second = DrawOver(rig, line, 1);
  Require(Same(first, second), "a row is drawn from column 1 to 80");
  const Cell blank{' ', rig.view.TextAttr};
  if (line > rig.book.LineCount()) {
    for (const Cell& cell : first) Require(cell == blank, "a row past the last line is blank");
    return;
  }
  if (rig.view.ColumnOffset > 0) {
    Require(first[0].ch == kLeftMarker, "a panned row starts with the left marker");
  }
  if (rig.view.ColumnOffset > 0 || rig.decoder.ScreenStart(line).kind != LineKind::PlainLine) return;
  const int margin = std::min<int>(rig.image.MarginWidth(), kScreenColumns - 1);
  for (int x = 0; x < margin; ++x) Require(first[static_cast<size_t>(x)] == blank, "the margin is blank");
}

void DrawEveryOffset(Rig& rig) {
  for (int offset = 0; offset <= kMaxColumnOffset; ++offset) {
    rig.view.ColumnOffset = static_cast<uint8_t>(offset);
    for (int line = 1; line <= rig.book.LineCount() + 1; ++line) CheckRow(rig, static_cast<uint16_t>(line));
  }
}

// The bars and a page, as the reader draws them, anywhere in the book.
struct Place {
  int rows;
  int scheme;
  uint16_t top_pick;
  uint8_t column_offset;
};

void DrawScreen(const BookImage& image, const Place& place) {
  Rig rig(image, place.rows);
  rig.renderer.SelectScheme(place.scheme);
  rig.renderer.SetPromptAttr();
  rig.book.PadMenuTitles();
  rig.view.TopLine = static_cast<uint16_t>(1 + place.top_pick % rig.book.LineCount());
  rig.view.ColumnOffset = place.column_offset;
  rig.renderer.DrawStatusBars();
  rig.renderer.DrawPage();
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quire::fuzz;
  Input input({data, size});
  Place place;
  place.rows = input.Between(24, 60);
  place.scheme = input.Between(0, 20);  // past 18 too: the scheme table clamps
  place.top_pick = input.Word();
  place.column_offset = static_cast<uint8_t>(input.Between(0, kMaxColumnOffset));
  Rig rig(RawImage(input, kMaxLines, kMaxText));
  rig.renderer.SelectScheme(place.scheme);
  DrawEveryOffset(rig);
  DrawScreen(rig.image, place);
  return 0;
}
