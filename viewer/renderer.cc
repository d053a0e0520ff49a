/*
 * Turns the view state and the book into screen cells: text rows between a title bar on row 1 and
 * a status bar on the last row. Rows are laid out with a decoder state handed down from the row
 * above, so order matters. The bars are written whole first, then the position and section title
 * are put over them, which lets ShowPosition refresh those alone.
 */
#include "viewer/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/strings.h"

namespace quire {
namespace {

constexpr uint8_t kSectionSign = 0x15;

std::string Chr(uint8_t c) { return std::string(1, static_cast<char>(c)); }

// Rounds to the nearest whole number, halves upward.
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

void Renderer::SelectScheme(int n) {
  const SchemeAttrs s = SchemeFor(n);
  view_.TextAttr = s.text;
  view_.HighlightAttr = s.highlight;
  view_.BarAttr = s.bar;
}

// Follows the scheme number stored in the book image, so SelectScheme alone leaves the prompt's
// colours unchanged.
void Renderer::SetPromptAttr() {
  const int scheme = book_.image().SchemeNumber();
  view_.PromptAttr = (scheme == 4 || scheme == 7) ? Screen::MakeAttr(15, 0) : Screen::MakeAttr(15, 1);
}

void Renderer::DrawRow(uint16_t line, int row) { screen_.PutCells(1, row, LayOut(line, row).cells); }

RowLayout Renderer::LayOut(uint16_t line, int row) {
  return LayOutRow(decoder_, line, Style(), StateBefore(row));
}

RowStyle Renderer::Style() const { return {view_.TextAttr, view_.HighlightAttr, view_.ColumnOffset}; }

uint16_t Renderer::LineOfRow(int row) const { return static_cast<uint16_t>(view_.TopLine + row - 2); }

// The page's rows decode top to bottom as one sequence from a state of their own, so that what a
// row shows never depends on what was drawn or walked before: the rows above are laid out again,
// only for the state they leave.
DecoderState Renderer::StateBefore(int row) const {
  DecoderState state;
  for (int above = 2; above < row; ++above) {
    state = LayOutRow(decoder_, LineOfRow(above), Style(), state).state;
  }
  return state;
}

void Renderer::DrawPage() {
  // Carrying the state forward lays each row out once, where DrawRow must walk all the rows above
  // its own.
  DecoderState state;
  for (int row = 2; row <= view_.ScreenRows - 1; ++row) {
    const RowLayout layout = LayOutRow(decoder_, LineOfRow(row), Style(), state);
    screen_.PutCells(1, row, layout.cells);
    state = layout.state;
  }
}

std::string Renderer::OutputCommands(uint8_t output_options) {
  std::string text;
  if (output_options == 1) text = "<P>rint, ";
  if (output_options == 2) text = "<T>o file,";
  if (output_options == 3) text = "<P>rint, <T>o file,";
  text.resize(19, ' ');
  return text;
}

void Renderer::DrawStatusBars() {
  const BookImage& image = book_.image();
  std::string title = image.BookTitle();
  // Padded or cut to 64 characters, so that either 16-character ending fills the 80 columns.
  title.resize(64, ' ');
  title += image.MenuCount() > 0 ? kMenuBarEnd : kInfoBarEnd;
  screen_.PutString(1, 1, view_.BarAttr, title);

  // The parts add up to 80 characters (19, 34, 19 and 8), so centring starts at column 1 and the
  // ten blanks stay where ShowPosition writes. Changing a part's length breaks that match.
  std::string status = " L: " + RepeatChar(' ', 10);
  status += "\x18/\x19, ";
  status += kCommandList;
  status += OutputCommands(image.OutputOptions());
  status += kQuitText;
  WriteCentred(1, kScreenColumns, view_.ScreenRows, view_.BarAttr, status);
  ShowPosition();
}

void Renderer::ShowPosition() {
  const BookImage& image = book_.image();
  // Counting an empty book as one line avoids a division by zero.
  const int line_count = std::max<int>(book_.LineCount(), 1);
  // The last line on the page, as two rows are bars: TopLine 1 on 25 rows gives 23, which is 25%
  // of 92 lines.
  const int last = std::min(view_.TopLine + view_.ScreenRows - 3, line_count);
  const int percent = RoundHalfUp(static_cast<double>(last) / line_count * 100.0);
  char indicator[32];
  std::snprintf(indicator, sizeof indicator, "%5d%4d%%", last, percent);
  screen_.PutString(4, view_.ScreenRows, view_.BarAttr, indicator);

  const int menu_count = image.MenuCount();
  if (menu_count == 0) return;
  // The last section holds unless a later start lies below TopLine. With starts 1, 40 and 90,
  // TopLine 50 picks section 2; the search relies on ascending starts.
  int k = menu_count;
  for (int i = 1; i <= menu_count - 1; ++i) {
    if (image.SectionStart(i + 1) > view_.TopLine) {
      k = i;
      break;
    }
  }
  WriteCentred(23, 64, 1, view_.BarAttr, Chr(kSectionSign) + "-" + image.MenuTitle(k));
}

void Renderer::WriteCentred(int left, int right, int row, uint8_t attr, std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  // Text too long for the span starts at its left edge and is not cut here.
  screen_.PutString(length >= width ? left : left + (width - length) / 2, row, attr, text);
}

}  // namespace quire
