#include "viewer/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "book/phrase_table.h"
#include "console/strings.h"

namespace quire {
namespace {

constexpr std::array<SchemeAttrs, kSchemeCount> kSchemes = {{
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80},
    {0x07, 0x0F, 0x1E}, {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F},
    {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30}, {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70},
    {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90}, {0x9F, 0x9E, 0x70},
    {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
}};

constexpr int kLastColumn = kScreenColumns;
constexpr uint8_t kSectionSign = 0x15;

// Cells a TAB (or a repeated character) fills from col: 8, fewer at the end of the row.
int TabWidthAt(int col) {
  if (col <= kLastColumn - 7) return 8;
  if (col <= kLastColumn) return kLastColumn + 1 - col;
  return 0;
}

std::string Chr(uint8_t c) { return std::string(1, static_cast<char>(c)); }

// Rounds to the nearest whole number, halves upward.
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

SchemeAttrs SchemeFor(int n) { return kSchemes[static_cast<size_t>(std::clamp(n, 0, kSchemeCount - 1))]; }

void Renderer::SelectScheme(int n) {
  const SchemeAttrs s = SchemeFor(n);
  view_.TextAttr = s.text;
  view_.HighlightAttr = s.highlight;
  view_.BarAttr = s.bar;
}

void Renderer::SetPromptAttr() {
  const int scheme = book_.image().SchemeNumber();
  view_.PromptAttr = (scheme == 4 || scheme == 7) ? Screen::MakeAttr(15, 0) : Screen::MakeAttr(15, 1);
}

// Every row is written from column 1 to 80, so pages never need clearing first.
void Renderer::DrawRow(uint16_t line, int row) {
  uint8_t row_attr = view_.TextAttr;
  if (line > book_.LineCount()) {
    screen_.PutString(1, row, view_.TextAttr, RepeatChar(' ', kScreenColumns));
    return;
  }
  const ScreenStartResult start = decoder_.ScreenStart(line);
  const bool plain = start.kind == LineKind::PlainLine;
  size_t position = start.position;
  int col = start.start_column + 1;
  bool ended = false;
  if (view_.ColumnOffset > 0) {
    const SkipResult skip = decoder_.SkipColumns(position, start.kind, start.marked, start.start_column,
                                                 view_.ColumnOffset, view_.TextAttr);
    position = skip.position;
    ended = skip.ended;
    col = ended ? 1 : skip.column - view_.ColumnOffset + 1;
    if (!ended && start.kind == LineKind::EscLine) {
      // A stored screen image continues its last cell's look into the columns panned away.
      screen_.PutString(1, row, decoder_.LastAttr, RepeatChar(decoder_.PrevChar, col - 1));
    } else if (!ended) {
      screen_.PutString(1, row, view_.TextAttr, RepeatChar(' ', col - 1));
    }
  }
  if (!ended && plain) {
    // On a panned row the margin falls on cells already blanked or about to be overwritten.
    screen_.PutString(1, row, view_.TextAttr, view_.MarginString);
    col = DrawPlainText(row, position, start.marked, col, row_attr);
    // A plain line stops just past the byte that did not fit; the marker says more follows it.
    if (col > kLastColumn && decoder_.ByteAt(position) != kCarriageReturn) {
      screen_.PutString(kLastColumn, row, row_attr, Chr(kRightMarker));
    }
  } else if (!ended) {
    col = DrawCells(row, position, start.kind, col);
  }
  const int from = std::min(col, kLastColumn + 1);
  screen_.PutString(from, row, row_attr, RepeatChar(' ', kLastColumn + 1 - from));
  if (view_.ColumnOffset > 0) screen_.PutString(1, row, row_attr, Chr(kLeftMarker));
}

int Renderer::DrawPlainText(int row, size_t& position, bool marked, int col, uint8_t& row_attr) {
  const bool phrases = decoder_.Packed() && !marked;
  for (uint8_t b = decoder_.ByteAt(position); b != kCarriageReturn; b = decoder_.ByteAt(position)) {
    ++position;
    if (IsEmphasisOn(b)) {
      row_attr = view_.HighlightAttr;
    } else if (IsEmphasisOff(b)) {
      row_attr = view_.TextAttr;
    } else if (b == kTab) {
      screen_.PutString(col, row, row_attr, RepeatChar(' ', TabWidthAt(col)));
      col += 8;
    } else if (phrases && IsPhraseCode(b) && col <= kLastColumn) {
      const std::string_view phrase = PhraseFor(b);
      const int length = static_cast<int>(phrase.size());
      const int fits = std::min(length, kLastColumn + 1 - col);
      screen_.PutString(col, row, row_attr, phrase.substr(0, static_cast<size_t>(fits)));
      // A phrase cut at the row's end ends the row like any byte that did not fit.
      if (fits < length) return kLastColumn + 1;
      col += length;
    } else if (col > kLastColumn) {
      return col;  // this byte did not fit: the row ends here
    } else if (b != kTilde) {
      screen_.PutString(col, row, row_attr, Chr(b == kFormFeed ? ' ' : b));
      ++col;
    }
  }
  return col;
}

int Renderer::DrawCells(int row, size_t& position, LineKind kind, int col) {
  // The whole line is decoded even past the row's end, as the decoder state carries on.
  while (decoder_.ByteAt(position) != kCarriageReturn) {
    if (!decoder_.DecodeCell(position, kind, view_.TextAttr)) break;
    const bool repeat_tab = decoder_.CellChar == kTab && !decoder_.FromNumber;
    if (col <= kLastColumn) {
      if (repeat_tab) {
        screen_.PutString(col, row, decoder_.CellAttr, RepeatChar(decoder_.PrevChar, TabWidthAt(col)));
        col += 8;
      } else {
        screen_.PutString(col, row, decoder_.CellAttr, Chr(decoder_.CellChar));
        ++col;
      }
    }
    decoder_.ApplyRepeatTab();
  }
  return col;
}

void Renderer::DrawPage() {
  for (int row = 2; row <= view_.ScreenRows - 1; ++row) {
    DrawRow(static_cast<uint16_t>(view_.TopLine + row - 2), row);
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
  title.resize(64, ' ');
  title += image.MenuCount() > 0 ? kMenuBarEnd : kInfoBarEnd;
  screen_.PutString(1, 1, view_.BarAttr, title);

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
  const int line_count = std::max<int>(book_.LineCount(), 1);
  const int last = std::min(view_.TopLine + view_.ScreenRows - 3, line_count);
  const int percent = RoundHalfUp(static_cast<double>(last) / line_count * 100.0);
  char indicator[32];
  std::snprintf(indicator, sizeof indicator, "%5d%4d%%", last, percent);
  screen_.PutString(4, view_.ScreenRows, view_.BarAttr, indicator);

  const int menu_count = image.MenuCount();
  if (menu_count == 0) return;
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
  screen_.PutString(length >= width ? left : left + (width - length) / 2, row, attr, text);
}

void Renderer::WriteAtCursor(std::string_view text) {
  const int column = screen_.CursorColumn();
  const int row = screen_.CursorRow();
  screen_.PutString(column, row, screen_.TextAttr(), text);
  screen_.MoveCursor(column + static_cast<int>(text.size()), row);
}

void Renderer::ClearBottomRow() {
  screen_.PutString(1, view_.ScreenRows, view_.TextAttr, RepeatChar(' ', kScreenColumns));
}

}  // namespace quire
