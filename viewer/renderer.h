// Puts the book on the screen: the colour schemes, one book line into one screen row (margin,
// panning, emphasis, clipping at column 80 and the markers for text hidden to either side), a page
// of rows from TopLine, and the title and status bars with the position indicator and the title
// of the current section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/colour_schemes.h"
#include "book/line_decoder.h"
#include "console/screen.h"
#include "viewer/row_layout.h"
#include "viewer/view_state.h"

namespace quire {

// Bar texts.
inline constexpr std::string_view kMenuBarEnd = " <I>nfo, <M>enu ";
inline constexpr std::string_view kInfoBarEnd = "         <I>nfo ";
inline constexpr std::string_view kCommandList = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
inline constexpr std::string_view kQuitText = " <Q>uit ";

class Renderer {
 public:
  Renderer(Screen& screen, Book& book, const LineDecoder& decoder, ViewState& view)
      : screen_(screen), book_(book), decoder_(decoder), view_(view) {}

  void SelectScheme(int n);
  void SetPromptAttr();

  // Draws `line` into `row`, as the page drawn whole shows it when the line is the row's own.
  void DrawRow(uint16_t line, int row);
  // The layout DrawRow draws, for those that repaint part of a row.
  RowLayout LayOut(uint16_t line, int row);
  // How rows are laid out now: the scheme's attributes and the pan.
  RowStyle Style() const;
  // Every text row from TopLine. A row's cells depend only on the page and the pan.
  void DrawPage();
  void DrawStatusBars();
  void ShowPosition();

  void WriteCentred(int left, int right, int row, uint8_t attr, std::string_view text);
  void UseTextAttr() { screen_.SetTextAttr(view_.TextAttr); }

  // The output commands of the status bar, padded to 19 characters.
  static std::string OutputCommands(uint8_t output_options);

 private:
  uint16_t LineOfRow(int row) const;
  DecoderState StateBefore(int row) const;

  Screen& screen_;
  Book& book_;
  const LineDecoder& decoder_;
  ViewState& view_;
};

}  // namespace quire
