#include "viewer/section_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "text/strings.h"

namespace quire {
namespace {

constexpr int kYellow = 14;
constexpr int kMaxThreeColumnWidth = 22;  // the gap between two of three columns, less 2
constexpr int kFirstThreeColumnCount = 33;
constexpr int kFirstTwoColumnCount = 17;

constexpr uint8_t kLightShade = 0xB0, kMediumShade = 0xB1, kDarkShade = 0xB2, kFullBlock = 0xDB;
constexpr uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC;
constexpr int kBarMiddle = 41;

constexpr std::string_view kHelpText = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";

// The bars fade in from the left edge and out towards the right one: 20 + 41 + 19 = 80 cells.
std::string LeftRamp() {
  return RepeatChar(kLightShade, 11) + RepeatChar(kMediumShade, 5) + RepeatChar(kDarkShade, 3) +
         RepeatChar(kFullBlock, 1);
}
std::string RightRamp() {
  return RepeatChar(kFullBlock, 1) + RepeatChar(kDarkShade, 3) + RepeatChar(kMediumShade, 5) +
         RepeatChar(kLightShade, 10);
}

struct TitlePlace {
  int column;
  int row;
};

// Titles fill the first column top to bottom, then the second, then the third.
TitlePlace PlaceOf(const MenuLayout& layout, int i) {
  if (layout.columns == 2 && i > layout.split) return {layout.first_column[1], layout.base_row + i - layout.split};
  if (layout.columns == 3 && i > layout.c2) return {layout.first_column[2], layout.base_row + i - layout.c2};
  if (layout.columns == 3 && i > layout.c1) return {layout.first_column[1], layout.base_row + i - layout.c1};
  return {layout.first_column[0], layout.base_row + i};
}

MenuLayout OneColumn(int n, int w) {
  MenuLayout layout;
  layout.columns = 1;
  layout.first_column[0] = 41 - w / 2;
  layout.base_row = 14 - n / 2;
  if (n < 9) --layout.base_row;
  if (n == 16) ++layout.base_row;
  return layout;
}

// The first column holds the larger half.
MenuLayout TwoColumns(int n, int w) {
  MenuLayout layout;
  layout.columns = 2;
  layout.split = n - n / 2;
  layout.first_column[0] = 21 - w / 2;
  layout.first_column[1] = 61 - w / 2;
  layout.base_row = 14 - layout.split / 2;
  if (n > 30) ++layout.base_row;
  return layout;
}

// The columns hold ceil(n / 3), then the larger half of the rest, then the smaller.
MenuLayout ThreeColumns(int n, int w) {
  MenuLayout layout;
  layout.columns = 3;
  layout.c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
  const int rest = n - layout.c1;
  layout.c2 = layout.c1 + rest / 2 + rest % 2;
  layout.first_column[0] = 17 - w / 2;
  layout.first_column[1] = 41 - w / 2;
  layout.first_column[2] = 65 - w / 2;
  layout.base_row = 14 - layout.c1 / 2;
  return layout;
}

// The first column is never shorter than the others, so it decides where the titles end.
int FirstColumnCount(const MenuLayout& layout, int n) {
  if (layout.columns == 2) return layout.split;
  if (layout.columns == 3) return layout.c1;
  return n;
}

}  // namespace

// The rows are laid out for a screen of 25 rows, where the last title row is at most row 24. On a
// shorter screen (24 rows, the smallest we run on) that could put the titles on the bottom row,
// which the help text owns, so the titles move up until they end on the row above it. With 56
// titles and three heading lines the top title row then meets the lower heading bar; the titles
// are drawn after the bars and stay readable.
MenuLayout ComputeMenuLayout(int n, int w, int rows) {
  MenuLayout layout;
  if (n >= kFirstThreeColumnCount) {
    w = std::min(w, kMaxThreeColumnWidth);
    layout = ThreeColumns(n, w);
  } else if (n >= kFirstTwoColumnCount) {
    layout = TwoColumns(n, w);
  } else {
    layout = OneColumn(n, w);
  }
  layout.width = w;
  const int last_row = layout.base_row + FirstColumnCount(layout, n);
  if (last_row > rows - 1) layout.base_row -= last_row - (rows - 1);
  return layout;
}

MenuExit SectionMenu::Open() {
  const int n = book_.image().MenuCount();
  if (view_.MenuChoice < 1 || view_.MenuChoice > n) view_.MenuChoice = 1;
  Draw();
  const MenuExit exit = RunKeys();
  if (exit != MenuExit::Quit) Close(exit);
  return exit;
}

SectionMenu::Colours SectionMenu::ChooseColours() {
  if (!console_.screen().IsColour()) return {15, 0, 0x70, 7};
  BookImage& image = book_.image();
  const uint8_t style = image.MenuStyle();
  if (style == 2) return {7, 0, 0x30, 7};
  if (style == 3) return {15, 4, 0x70, 15};
  if (style != 1) image.SetMenuStyle(1);
  return {15, 1, 0x30, 15};
}

// Three columns leave room for 22 characters a title. The cut titles stay cut for the rest of
// the run, so later openings need not cut again.
void SectionMenu::CutTitlesForThreeColumns() {
  BookImage& image = book_.image();
  bool cut = book_.MenuTitleWidth() > kMaxThreeColumnWidth;
  for (int i = 1; i <= image.MenuCount(); ++i) {
    const std::string title = image.MenuTitle(i);
    if (static_cast<int>(title.size()) <= kMaxThreeColumnWidth) continue;
    image.SetMenuTitle(i, std::string_view(title).substr(0, kMaxThreeColumnWidth));
    cut = true;
  }
  if (cut) book_.SetMenuTitleWidth(kMaxThreeColumnWidth);
}

// The whole menu at the current screen size; also the redraw after a resize.
void SectionMenu::Draw() {
  Screen& screen = console_.screen();
  const int rows = view_.ScreenRows;
  const int n = book_.image().MenuCount();
  screen.BrightBackgrounds(view_.VideoType);
  colours_ = ChooseColours();
  screen.FillArea(1, 1, kScreenColumns, rows, colours_.fore, colours_.back, ' ');
  if (n >= kFirstThreeColumnCount) CutTitlesForThreeColumns();
  layout_ = ComputeMenuLayout(n, book_.MenuTitleWidth(), rows);
  screen.DrawFrame(1, 1, kScreenColumns, rows, colours_.fore, colours_.back, 1);
  DrawBars();
  for (int i = 1; i <= n; ++i) DrawTitle(i, ScreenAttr());
  DrawTitle(view_.MenuChoice, colours_.highlight);
  screen.SetTextAttr(ScreenAttr());
  renderer_.WriteCentred(1, kScreenColumns, rows, ScreenAttr(), kHelpText);
  screen.CursorHidden();
}

// The heading lines between a bar of upper half blocks and one of lower half blocks.
void SectionMenu::DrawBars() {
  const BookImage& image = book_.image();
  const int h = image.HeadingCount();
  if (h == 0) return;
  DrawBar(1, kUpperHalf);
  for (int i = 1; i <= h; ++i) {
    DrawBar(1 + i, ' ');
    console_.screen().PutCentred(1, kScreenColumns, 1 + i, kYellow, colours_.back, image.HeadingLine(i));
  }
  DrawBar(h + 2, kLowerHalf);
}

void SectionMenu::DrawBar(int row, uint8_t middle) {
  const std::string bar = LeftRamp() + RepeatChar(middle, kBarMiddle) + RightRamp();
  console_.screen().PutString(1, row, Screen::MakeAttr(colours_.bar_fore, colours_.back), bar);
}

void SectionMenu::DrawTitle(int i, uint8_t attr) {
  const TitlePlace place = PlaceOf(layout_, i);
  console_.screen().PutString(place.column, place.row, attr, book_.image().MenuTitle(i));
}

MenuExit SectionMenu::RunKeys() {
  // The menu covers the whole screen; after a change of size it is drawn afresh at the new one.
  const Desk::Overlay shown = desk_.Open([this] { Draw(); });
  for (;;) {
    // Extended codes are upper-cased too, so that Alt-F1 (68h, "h") acts as Up (48h, "H"), and
    // likewise Alt-F9, Alt-F4, Alt-F6, Alt-F8 and Ctrl-F10 as Down, Left, Right, End and Home.
    const BiosKey key = desk_.NextKey();
    const uint8_t code = UpperKey(key.code);
    const bool extended = key.extended;
    DrawTitle(view_.MenuChoice, ScreenAttr());
    if (extended) Move(code);
    DrawTitle(view_.MenuChoice, colours_.highlight);
    if (extended) continue;
    if (code == key::kEsc || code == key::kEnter) {
      console_.screen().CursorHidden();
      return code == key::kEsc ? MenuExit::Cancelled : MenuExit::Chosen;
    }
    if (code == 'Q') return MenuExit::Quit;
  }
}

void SectionMenu::Move(uint8_t code) {
  const int n = book_.image().MenuCount();
  int choice = view_.MenuChoice;
  switch (code) {
    case key::kUp: choice = choice == 1 ? n : choice - 1; break;
    case key::kDown: choice = choice == n ? 1 : choice + 1; break;
    case key::kHome: choice = 1; break;
    case key::kEnd: choice = n; break;
    case key::kLeft: choice = MoveLeft(choice); break;
    case key::kRight: choice = MoveRight(choice); break;
    default: break;
  }
  view_.MenuChoice = static_cast<uint8_t>(choice);
}

// Two columns: the same row of the other column (the last title where the second is shorter).
// Three columns: the same row one column to the left; from the first column to the third.
int SectionMenu::MoveLeft(int choice) const {
  const int n = book_.image().MenuCount();
  const MenuLayout& l = layout_;
  if (l.columns == 2) return std::min(choice > l.split ? choice - l.split : choice + l.split, n);
  if (l.columns == 3) {
    if (choice > l.c2) return choice - l.c2 + l.c1;
    if (choice > l.c1) return choice - l.c1;
    return std::min(choice + l.c2, n);
  }
  return choice;
}

// Three columns: the same row one column to the right; from the third column to the first.
int SectionMenu::MoveRight(int choice) const {
  const int n = book_.image().MenuCount();
  const MenuLayout& l = layout_;
  if (l.columns == 2) return MoveLeft(choice);
  if (l.columns == 3) {
    if (choice <= l.c1) return choice + l.c1;
    if (choice <= l.c2) return std::min(choice - l.c1 + l.c2, n);
    return choice - l.c2;
  }
  return choice;
}

// A section start outside the book (only a damaged image has one) is kept inside it, so that the
// page and the line arithmetic of the command loop stay sound.
void SectionMenu::Close(MenuExit exit) {
  if (exit == MenuExit::Chosen) {
    const int start = book_.image().SectionStart(view_.MenuChoice);
    view_.TopLine = static_cast<uint16_t>(std::clamp(start, 1, std::max<int>(book_.LineCount(), 1)));
  }
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
}

}  // namespace quire
