// The text screen layer: the grid of cells that stands for video memory, every drawing operation
// the reader uses on it, pop-up windows, the cursor, the display adapter's traits and the
// console services (window, clear, insert and delete line, current attribute, text at the
// cursor). Nothing here talks to a terminal; a Terminal presents the grid (present.h).
//
// Coordinates are 1-based: column 1..80, row 1..Rows(). Cells follow each other row after row, so
// a write past column 80 continues on the next row. Writes that would leave the grid are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"

namespace quire {

// What the display can do, as the start-up detection finds it.
struct DisplayTraits {
  bool colour = true;       // false: a monochrome display
  bool ega_or_vga = true;   // colour display with 16 colours and bright backgrounds
};

class Screen {
 public:
  explicit Screen(int rows = 25, DisplayTraits traits = {});

  int Rows() const { return frame_.rows; }
  const Frame& frame() const { return frame_; }

  // The screen changed size: a blank grid of the new height, the window the whole screen, no
  // pop-up windows open.
  void Resize(int rows);

  // Row moves made since the last call, for the terminal to send as scrolls.
  std::vector<ScrollOp> TakeScrolls();

  // --- Writing -------------------------------------------------------------------------------
  void PutString(int x, int y, uint8_t attr, std::string_view text);
  void PutChars(int x, int y, std::string_view text);
  // Cells of their own characters and attributes, from (x, y) on.
  void PutCells(int x, int y, std::span<const Cell> cells);
  void PutAttrRun(int x, int y, uint8_t attr, int count);
  static uint8_t MakeAttr(int fore, int back) { return static_cast<uint8_t>(back * 16 + fore); }
  void PutColoured(int x, int y, int fore, int back, std::string_view text);
  void PutCentred(int x1, int x2, int y, int fore, int back, std::string_view text);

  // --- Rectangles (inclusive corners) --------------------------------------------------------
  void RecolourArea(int x1, int y1, int x2, int y2, int fore, int back);
  void BlankArea(int x1, int y1, int x2, int y2, int fore, int back);
  void FillArea(int x1, int y1, int x2, int y2, int fore, int back, uint8_t ch);
  void DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style);
  void DrawPanel(int x1, int y1, int x2, int y2, int fore, int back, int style);
  std::vector<Cell> SaveArea(int x1, int y1, int x2, int y2) const;
  void RestoreArea(int x1, int y1, int x2, int y2, const std::vector<Cell>& saved);
  Cell CellAt(int x, int y) const;
  uint8_t CharAt(int x, int y) const { return CellAt(x, y).ch; }

  // --- Pop-up windows ------------------------------------------------------------------------
  void OpenPopup(int x1, int y1, int x2, int y2, int fore, int back, int style);
  void ClosePopup();
  int PopupCount() const { return static_cast<int>(popups_.size()); }

  // --- Cursor --------------------------------------------------------------------------------
  // MoveCursor, CursorColumn and CursorRow are relative to the console window.
  void MoveCursor(int x, int y);
  int CursorColumn() const { return frame_.cursor_x - window_.left + 1; }
  int CursorRow() const { return frame_.cursor_y - window_.top + 1; }
  struct CursorState {
    int x, y;            // absolute
    uint8_t start, end;  // cursor scan lines, low four bits
  };
  CursorState ReadCursor() const;
  void PlaceCursor(int x, int y);  // absolute
  void SetCursorShape(uint8_t start, uint8_t end);
  void CursorNormal() { SetCursorShape(normal_cursor_start_, normal_cursor_end_); }
  void CursorHidden() { SetCursorShape(14, 0); }

  // --- Display adapter -----------------------------------------------------------------------
  int GetVideoMode() const { return traits_.colour ? 3 : 7; }
  bool IsColour() const { return traits_.colour; }
  bool HasEgaOrVga() const { return traits_.colour && traits_.ega_or_vga; }
  void BrightBackgrounds(int video_type);
  void BlinkingOn(int video_type);

  // --- Console services ----------------------------------------------------------------------
  // The console window, 1-based and inclusive; clearing, line insertion and deletion, the
  // window-relative cursor and text output work inside it.
  void Window(int left, int top, int right, int bottom);
  void ClearWindow();
  void InsertLine();
  void DeleteLine();
  uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(uint8_t attr) { text_attr_ = attr; }
  // Text at the cursor in the current attribute; the cursor moves on after each character,
  // wrapping at the window's right edge and scrolling the window at its bottom.
  void WriteText(std::string_view text);
  // The bottom row of the window, counted from 0 (the start-up takes the screen's row count from
  // it).
  int WindowBottom() const { return window_.bottom - 1; }

 private:
  struct Rect {
    int left, top, right, bottom;
  };
  struct PopupWindow {
    std::vector<Cell> saved_cells;
    int x1, y1, x2, y2;
    CursorState cursor;
  };

  bool Inside(int offset) const { return offset >= 0 && offset < static_cast<int>(frame_.cells.size()); }
  static int Offset(int x, int y) { return (y - 1) * kScreenColumns + (x - 1); }
  void ScrollWindow(int first_row, int lines);
  void RecordScroll(const ScrollOp& op);
  void UpdateCursorVisibility();

  Frame frame_;
  DisplayTraits traits_;
  Rect window_;
  uint8_t text_attr_ = 0x07;
  uint8_t cursor_start_ = 6;
  uint8_t cursor_end_ = 7;
  uint8_t normal_cursor_start_ = 6;
  uint8_t normal_cursor_end_ = 7;
  std::vector<PopupWindow> popups_;
  std::vector<ScrollOp> scrolls_;
};

}  // namespace quire
