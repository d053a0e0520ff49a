/*
 * Keeps the text screen as a grid of cells in memory and changes it by drawing, scrolling and
 * cursor calls. Drawing calls turn 1-based coordinates into an offset into frame_ and drop the
 * cells that fall outside it, while the console calls work inside window_ with the current
 * attribute and the cursor. Scrolls of full-width windows change the cells and are also queued in
 * scrolls_, which TakeScrolls hands over and empties. Pop-ups form a stack, each holding the cells
 * and the cursor state it covers, so they close in the reverse order of opening.
 */
#include "console/screen.h"

#include <algorithm>
#include <array>

#include "text/strings.h"

namespace quire {
namespace {

struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameChars FrameStyle(int style) {
  static constexpr std::array<FrameChars, 5> kStyles = {{
      {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blanks only
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // single line
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double line
      {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // single horizontal, double vertical
      {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // double horizontal, single vertical
  }};
  // Styles 0 to 4 pick a row of the table; any other number becomes the character for all six
  // positions, so style 42 draws the whole frame with 0x2A.
  if (style >= 0 && style < static_cast<int>(kStyles.size())) return kStyles[static_cast<size_t>(style)];
  const auto v = static_cast<uint8_t>(style);
  return {v, v, v, v, v, v};
}

// Runs used inside the layer never exceed a row.
std::string Run(uint8_t ch, int n) { return RepeatChar(ch, std::min(n, kScreenColumns)); }

}  // namespace

void ApplyScroll(Frame& frame, const ScrollOp& op, Cell blank) {
  const int top = std::max(op.top, 1);
  const int bottom = std::min(op.bottom, frame.rows);
  if (top > bottom || op.lines == 0) return;
  const int height = bottom - top + 1;
  // Limiting the distance to the block's height keeps the row arithmetic inside the block; at
  // exactly the height nothing is copied and every row is blanked.
  const int n = std::min(std::abs(op.lines), height);
  auto row = [&](int y) { return frame.cells.begin() + (y - 1) * kScreenColumns; };
  if (op.lines > 0) {
    std::copy(row(top + n), row(bottom + 1), row(top));
    std::fill(row(bottom - n + 1), row(bottom + 1), blank);
  } else {
    // Source and target overlap with the target lower down, so the copy runs from the end; a
    // forward copy would overwrite rows before they were read.
    std::copy_backward(row(top), row(bottom - n + 1), row(bottom + 1));
    std::fill(row(top), row(top + n), blank);
  }
}

Screen::Screen(int rows, DisplayTraits traits)
    : frame_(rows), traits_(traits), window_{1, 1, kScreenColumns, rows} {
  // The normal underline cursor sits lower in a monochrome character cell.
  normal_cursor_start_ = traits_.colour ? 6 : 12;
  normal_cursor_end_ = traits_.colour ? 7 : 13;
  cursor_start_ = normal_cursor_start_;
  cursor_end_ = normal_cursor_end_;
  // The frame learns whether the cursor shows only through this call, so it must follow the
  // setting of both scan lines.
  UpdateCursorVisibility();
}

void Screen::Resize(int rows) {
  // The copy is needed because the next line replaces the frame, and the cursor and background
  // settings are carried over from it.
  const Frame old = frame_;
  frame_ = Frame(rows);
  frame_.bright_backgrounds = old.bright_backgrounds;
  frame_.cursor_x = std::min(old.cursor_x, kScreenColumns);
  frame_.cursor_y = std::min(old.cursor_y, rows);
  frame_.cursor_visible = old.cursor_visible;
  window_ = {1, 1, kScreenColumns, rows};
  popups_.clear();
  // Queued moves name rows of the grid just discarded, so they must not reach the terminal with
  // the new one.
  scrolls_.clear();
}

std::vector<ScrollOp> Screen::TakeScrolls() {
  std::vector<ScrollOp> taken;
  // Swapping with an empty vector leaves the queue empty, so each move is handed out once.
  taken.swap(scrolls_);
  return taken;
}

void Screen::PutString(int x, int y, uint8_t attr, std::string_view text) {
  int offset = Offset(x, y);
  for (const char c : text) {
    if (Inside(offset)) frame_.cells[static_cast<size_t>(offset)] = {static_cast<uint8_t>(c), attr};
    // The offset advances for dropped characters too, which keeps the rest in place: text starting
    // at column -1 of row 1 loses two characters and its third lands in column 1.
    ++offset;
  }
}

void Screen::PutCells(int x, int y, std::span<const Cell> cells) {
  const int offset = Offset(x, y);
  const int size = static_cast<int>(frame_.cells.size());
  // Clamping both ends cuts the span to the grid. Ten cells at offset -3 give first 0 and last 7,
  // so cells 3 to 9 of the span are copied to offsets 0 to 6.
  const int first = std::clamp(offset, 0, size);
  const int last = std::clamp(offset + static_cast<int>(cells.size()), 0, size);
  if (first < last) {
    std::copy(cells.begin() + (first - offset), cells.begin() + (last - offset), frame_.cells.begin() + first);
  }
}

void Screen::PutChars(int x, int y, std::string_view text) {
  int offset = Offset(x, y);
  for (const char c : text) {
    if (Inside(offset)) frame_.cells[static_cast<size_t>(offset)].ch = static_cast<uint8_t>(c);
    ++offset;
  }
}

void Screen::PutAttrRun(int x, int y, uint8_t attr, int count) {
  int offset = Offset(x, y);
  for (int i = 0; i < count; ++i, ++offset) {
    if (Inside(offset)) frame_.cells[static_cast<size_t>(offset)].attr = attr;
  }
}

void Screen::PutColoured(int x, int y, int fore, int back, std::string_view text) {
  PutString(x, y, MakeAttr(fore, back), text.substr(0, kScreenColumns));
}

void Screen::PutCentred(int x1, int x2, int y, int fore, int back, std::string_view text) {
  text = text.substr(0, kScreenColumns);
  const int width = x2 - x1 + 1;
  const int length = static_cast<int>(text.size());
  // An odd space left over goes to the right: 5 characters in a width of 10 get 2 columns before
  // and 3 after. Text as wide as the area or wider starts at x1 and is not cut at x2.
  const int x = length >= width ? x1 : x1 + (width - length) / 2;
  PutString(x, y, MakeAttr(fore, back), text);
}

void Screen::RecolourArea(int x1, int y1, int x2, int y2, int fore, int back) {
  for (int row = y1; row <= y2; ++row) PutAttrRun(x1, row, MakeAttr(fore, back), x2 - x1 + 1);
}

void Screen::BlankArea(int x1, int y1, int x2, int y2, int fore, int back) {
  // Without this limit, blanks past column 80 would continue on the next row.
  x2 = std::min(x2, kScreenColumns);
  for (int row = y1; row <= y2; ++row) PutString(x1, row, MakeAttr(fore, back), Run(' ', x2 - x1 + 1));
}

void Screen::FillArea(int x1, int y1, int x2, int y2, int fore, int back, uint8_t ch) {
  // Colours and characters go in separately, since PutChars leaves the attributes as they are.
  RecolourArea(x1, y1, x2, y2, fore, back);
  for (int row = y1; row <= y2; ++row) PutChars(x1, row, Run(ch, x2 - x1 + 1));
}

void Screen::DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  const FrameChars f = FrameStyle(style);
  const uint8_t attr = MakeAttr(fore, back);
  // The corners take one column each, so a frame from column 1 to 10 has 8 characters between
  // them; a frame too narrow for that gets an empty run.
  const std::string horizontal = Run(f.horizontal, x2 - x1 - 1);
  PutString(x1, y1, attr, std::string(1, static_cast<char>(f.top_left)));
  PutString(x1 + 1, y1, attr, horizontal);
  PutString(x2, y1, attr, std::string(1, static_cast<char>(f.top_right)));
  const std::string vertical(1, static_cast<char>(f.vertical));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    PutString(x1, row, attr, vertical);
    PutString(x2, row, attr, vertical);
  }
  PutString(x1, y2, attr, std::string(1, static_cast<char>(f.bottom_left)));
  PutString(x1 + 1, y2, attr, horizontal);
  PutString(x2, y2, attr, std::string(1, static_cast<char>(f.bottom_right)));
}

void Screen::DrawPanel(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  BlankArea(x1, y1, x2, y2, fore, back);
  // The frame sits one column in from each side, leaving a blank margin inside the panel's left
  // and right edges.
  DrawFrame(x1 + 1, y1, x2 - 1, y2, fore, back, style);
}

std::vector<Cell> Screen::SaveArea(int x1, int y1, int x2, int y2) const {
  std::vector<Cell> saved;
  for (int row = y1; row <= y2; ++row) {
    // Positions off the grid are saved as default cells, so the count and order match what
    // RestoreArea walks through when given the same corners.
    for (int x = x1; x <= x2; ++x) saved.push_back(CellAt(x, row));
  }
  return saved;
}

void Screen::RestoreArea(int x1, int y1, int x2, int y2, const std::vector<Cell>& saved) {
  size_t i = 0;
  for (int row = y1; row <= y2; ++row) {
    for (int x = x1; x <= x2 && i < saved.size(); ++x, ++i) {
      const int offset = Offset(x, row);
      if (Inside(offset)) frame_.cells[static_cast<size_t>(offset)] = saved[i];
    }
  }
}

Cell Screen::CellAt(int x, int y) const {
  const int offset = Offset(x, y);
  return Inside(offset) ? frame_.cells[static_cast<size_t>(offset)] : Cell{};
}

void Screen::OpenPopup(int x1, int y1, int x2, int y2, int fore, int back, int style) {
  // The area and cursor must be saved before the panel is drawn over them.
  popups_.push_back({SaveArea(x1, y1, x2, y2), x1, y1, x2, y2, ReadCursor()});
  DrawPanel(x1, y1, x2, y2, fore, back, style);
}

void Screen::ClosePopup() {
  if (popups_.empty()) return;
  const PopupWindow& w = popups_.back();
  RestoreArea(w.x1, w.y1, w.x2, w.y2, w.saved_cells);
  PlaceCursor(w.cursor.x, w.cursor.y);
  SetCursorShape(w.cursor.start, w.cursor.end);
  // The entry goes last because w refers to it until the cursor is restored.
  popups_.pop_back();
}

void Screen::MoveCursor(int x, int y) {
  const int ax = window_.left + x - 1;
  const int ay = window_.top + y - 1;
  // A target outside the window leaves the cursor where it was. In a window whose left edge is 10,
  // x = 3 means absolute column 12.
  if (x < 1 || y < 1 || ax > window_.right || ay > window_.bottom) return;
  frame_.cursor_x = ax;
  frame_.cursor_y = ay;
}

Screen::CursorState Screen::ReadCursor() const {
  // The 14 and 0 set by CursorHidden fit in four bits, so a pop-up opened over a hidden cursor
  // hides it again on closing.
  return {frame_.cursor_x, frame_.cursor_y, static_cast<uint8_t>(cursor_start_ & 0x0F),
          static_cast<uint8_t>(cursor_end_ & 0x0F)};
}

void Screen::PlaceCursor(int x, int y) {
  if (x < 1 || x > kScreenColumns || y < 1 || y > frame_.rows) return;
  frame_.cursor_x = x;
  frame_.cursor_y = y;
}

void Screen::SetCursorShape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
  UpdateCursorVisibility();
}

// A start line below the end line, or bit 5 of the start, hides the cursor, as on the PC.
void Screen::UpdateCursorVisibility() {
  frame_.cursor_visible = (cursor_start_ & 0x20) == 0 && (cursor_start_ & 0x1F) <= (cursor_end_ & 0x1F);
}

void Screen::BrightBackgrounds(int video_type) {
  // Other video types leave the flag unchanged.
  if (video_type == 2 || video_type == 3) frame_.bright_backgrounds = true;
}

void Screen::BlinkingOn(int video_type) {
  if (video_type == 2 || video_type == 3) frame_.bright_backgrounds = false;
}

void Screen::Window(int left, int top, int right, int bottom) {
  // An invalid rectangle is ignored as a whole, keeping the previous window and cursor; a valid
  // one also sends the cursor to its top left corner.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > frame_.rows || left > right || top > bottom) {
    return;
  }
  window_ = {left, top, right, bottom};
  frame_.cursor_x = left;
  frame_.cursor_y = top;
}

void Screen::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) {
    PutString(window_.left, row, text_attr_, Run(' ', window_.right - window_.left + 1));
  }
  frame_.cursor_x = window_.left;
  frame_.cursor_y = window_.top;
}

// Moves the window's rows from first_row down to its bottom by `lines` (positive: up) and blanks
// the rows that come free in the current attribute.
void Screen::ScrollWindow(int first_row, int lines) {
  const Cell blank{' ', text_attr_};
  if (window_.left == 1 && window_.right == kScreenColumns) {
    const ScrollOp op{first_row, window_.bottom, lines};
    ApplyScroll(frame_, op, blank);
    // The cells have already moved here; the record lets the terminal make the same move instead
    // of redrawing the rows.
    RecordScroll(op);
    return;
  }
  // A narrow window cannot be scrolled by the terminal; move the cells and let the diff send them.
  const int height = window_.bottom - first_row + 1;
  for (int i = 0; i < height; ++i) {
    // Rows are visited so that each source is read before it is overwritten: top down when moving
    // up, bottom up when moving down. With lines -1 and bottom 10, row 10 takes row 9, then row 9
    // takes row 8.
    const int row = lines > 0 ? first_row + i : window_.bottom - i;
    const int source = row + lines;
    for (int x = window_.left; x <= window_.right; ++x) {
      const bool inside = source >= first_row && source <= window_.bottom;
      frame_.at(x, row) = inside ? frame_.at(x, source) : blank;
    }
  }
}

// Moves of one block in one direction add up, so that a burst of line moves between two frames is
// one move of the terminal's rows (and a move past the whole block none).
void Screen::RecordScroll(const ScrollOp& op) {
  if (!scrolls_.empty()) {
    ScrollOp& last = scrolls_.back();
    // Opposite directions stay separate because each move blanks rows: one up and one down would
    // add up to 0, yet the cells have changed. Only the latest entry can be extended, as moves
    // apply in order.
    if (last.top == op.top && last.bottom == op.bottom && (last.lines > 0) == (op.lines > 0)) {
      const int height = op.bottom - op.top + 1;
      // For a block of 10 rows, moves of 4 and then 9 give 10, not 13.
      last.lines = std::clamp(last.lines + op.lines, -height, height);
      return;
    }
  }
  scrolls_.push_back(op);
}

// The cursor's row becomes blank, the rows below it shift down and the window's bottom row is
// lost; the cursor stays.
void Screen::InsertLine() { ScrollWindow(frame_.cursor_y, -1); }

void Screen::DeleteLine() { ScrollWindow(frame_.cursor_y, 1); }

void Screen::WriteText(std::string_view text) {
  for (const char c : text) {
    // Every byte is stored as a cell, control codes included, so a line feed does not start a new
    // row.
    frame_.at(frame_.cursor_x, frame_.cursor_y) = {static_cast<uint8_t>(c), text_attr_};
    if (++frame_.cursor_x <= window_.right) continue;
    frame_.cursor_x = window_.left;
    if (frame_.cursor_y < window_.bottom) {
      ++frame_.cursor_y;
    } else {
      // The scroll comes as soon as the bottom right cell is filled, not when the next character
      // arrives.
      ScrollWindow(window_.top, 1);
    }
  }
}

}  // namespace quire
