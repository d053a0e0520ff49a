/*
 * Draws prompts and questions on the last screen row and returns what the user typed. The screen,
 * the view and the overlays all belong to the desk, and the row number is read from the view at
 * each drawing because the terminal's size may change in between. PromptLine restores the status
 * bars itself, whereas AskKey leaves the row and the cursor to its caller.
 */
#include "viewer/bottom_row.h"

#include "console/keyboard.h"
#include "text/strings.h"
#include "viewer/desk.h"

namespace quire {

// The line editor reads the prompt's keys itself and draws the prompt again after a change of
// size; what lies underneath is the desk's.
PromptAnswer BottomRow::PromptLine(std::string_view prompt, std::string_view text) {
  Screen& screen = desk_.screen();
  const ViewState& view = desk_.view();
  screen.SetTextAttr(view.PromptAttr);
  const std::string shown_prompt = std::string(" ").append(prompt);
  uint8_t key = 0;
  // `view` is a reference, so ScreenRows must be read after FollowResize to give the editor the
  // new bottom row.
  const auto after_resize = [this, &screen, &view] {
    desk_.FollowResize();
    screen.SetTextAttr(view.PromptAttr);
    return view.ScreenRows;
  };
  std::string text_read = desk_.console().line_editor().LineInput(1, view.ScreenRows, kPromptFieldWidth,
                                                                 shown_prompt, text, key, after_resize);
  screen.CursorHidden();
  screen.MoveCursor(1, 1);
  desk_.renderer().UseTextAttr();
  desk_.renderer().DrawStatusBars();
  return {std::move(text_read), key};
}

KeyAnswer BottomRow::AskKey(const Question& question, const std::function<bool(const KeyAnswer&)>& accepts) {
  WriteQuestion(question);
  // The overlay lasts until this function returns, and its callback refers to `question`, which
  // outlives it. A key that `accepts` refuses is dropped.
  const Desk::Overlay shown = desk_.Open([&] { WriteQuestion(question); });
  for (;;) {
    const BiosKey key = desk_.NextKey();
    const KeyAnswer answer{UpperKey(key.code), key.extended};
    if (accepts(answer)) return answer;
  }
}

void BottomRow::WriteQuestion(const Question& question) {
  Screen& screen = desk_.screen();
  const int rows = desk_.view().ScreenRows;
  screen.SetTextAttr(question.attr);
  if (question.blank_row) screen.PutString(1, rows, question.attr, RepeatChar(' ', kScreenColumns));
  screen.MoveCursor(1, rows);
  WriteAtCursor(question.text);
  if (!question.show_cursor) return;
  // For the 17-character quit question the cursor ends at column 18, and going back 3 puts it on
  // the Y at column 15.
  screen.MoveCursor(screen.CursorColumn() - question.cursor_back, rows);
  screen.CursorNormal();
}

void BottomRow::WriteAtCursor(std::string_view text) {
  Screen& screen = desk_.screen();
  const int column = screen.CursorColumn();
  const int row = screen.CursorRow();
  screen.PutString(column, row, screen.TextAttr(), text);
  // One byte fills one column here, so the byte count is also the distance the cursor moves.
  screen.MoveCursor(column + static_cast<int>(text.size()), row);
}

void BottomRow::Clear() {
  const ViewState& view = desk_.view();
  desk_.screen().PutString(1, view.ScreenRows, view.TextAttr, RepeatChar(' ', kScreenColumns));
}

}  // namespace quire
