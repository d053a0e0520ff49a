// The book's table of contents: the menu titles in one, two or three columns under the heading
// lines, a highlight moved with the cursor keys, Enter to go to the start of the chosen section,
// Esc to go back unchanged and Q to quit.
#pragma once

#include <cstdint>

#include "book/book.h"
#include "console/console.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

// Where the titles stand, computed at every opening.
struct MenuLayout {
  int columns = 1;            // 1, 2 or 3
  int first_column[3] = {};   // screen column of each column's titles
  int base_row = 0;           // title k of a column stands in row base_row + k
  int split = 0;              // two columns: titles in the first (L)
  int c1 = 0, c2 = 0;         // three columns: last title of the first and of the second
  int width = 0;              // MenuTitleWidth the layout was computed for
};

// The layout for n titles of width w on a screen of `rows` rows. Three columns cut a width above
// 22 to 22 (the caller cuts the titles themselves). Layouts made for 25 rows are moved up where a
// smaller screen would put a title on the bottom row.
MenuLayout ComputeMenuLayout(int n, int w, int rows);

// How the menu was left: Enter (a section chosen), Esc or Q.
enum class MenuExit { Chosen, Cancelled, Quit };

class SectionMenu {
 public:
  SectionMenu(Desk& desk, Book& book)
      : desk_(desk), console_(desk.console()), book_(book), renderer_(desk.renderer()), view_(desk.view()) {}

  // Shows the menu and runs its key loop. After Q the reader shuts down and ends with exit code 0;
  // otherwise the view has moved (Enter) or not (Esc) and the status bars and the page have been
  // redrawn.
  MenuExit Open();

 private:
  struct Colours {
    int fore = 15;  // the screen colours
    int back = 1;
    uint8_t highlight = 0x30;
    int bar_fore = 15;
  };

  Colours ChooseColours();
  void CutTitlesForThreeColumns();
  void Draw();
  void DrawBars();
  void DrawBar(int row, uint8_t middle);
  void DrawTitle(int i, uint8_t attr);
  uint8_t ScreenAttr() const { return Screen::MakeAttr(colours_.fore, colours_.back); }
  MenuExit RunKeys();
  void Move(uint8_t code);
  int MoveLeft(int choice) const;
  int MoveRight(int choice) const;
  void Close(MenuExit exit);

  Desk& desk_;
  Console& console_;
  Book& book_;
  Renderer& renderer_;
  ViewState& view_;
  Colours colours_;
  MenuLayout layout_;
};

}  // namespace quire
