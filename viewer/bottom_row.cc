#include "viewer/bottom_row.h"

#include "console/keyboard.h"
#include "text/strings.h"
#include "viewer/resize.h"

namespace quire {

PromptAnswer BottomRow::PromptLine(std::string_view prompt, std::string_view text) {
  Screen& screen = console_.screen();
  screen.SetTextAttr(view_.PromptAttr);
  const std::string shown_prompt = std::string(" ").append(prompt);
  uint8_t key = 0;
  const auto after_resize = [this] {
    FollowResize();
    console_.screen().SetTextAttr(view_.PromptAttr);
    return view_.ScreenRows;
  };
  std::string text_read = console_.line_editor().LineInput(1, view_.ScreenRows, kPromptFieldWidth, shown_prompt,
                                                        text, key, after_resize);
  screen.CursorHidden();
  screen.MoveCursor(1, 1);
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  return {std::move(text_read), key};
}

KeyAnswer BottomRow::AskKey(const Question& question, const std::function<bool(const KeyAnswer&)>& accepts) {
  Keyboard& keyboard = console_.keyboard();
  WriteQuestion(question);
  for (;;) {
    const KeyAnswer answer{UpperKey(keyboard.KeyRead()), keyboard.ExtendedKey()};
    if (answer.extended && answer.code == kResizeKey) {
      if (keyboard.TakeResize()) {
        FollowResize();
        WriteQuestion(question);
      }
      continue;
    }
    if (accepts(answer)) return answer;
  }
}

void BottomRow::WriteQuestion(const Question& question) {
  Screen& screen = console_.screen();
  screen.SetTextAttr(question.attr);
  if (question.blank_row) screen.PutString(1, view_.ScreenRows, question.attr, RepeatChar(' ', kScreenColumns));
  screen.MoveCursor(1, view_.ScreenRows);
  renderer_.WriteAtCursor(question.text);
  if (!question.show_cursor) return;
  screen.MoveCursor(screen.CursorColumn() - question.cursor_back, view_.ScreenRows);
  screen.CursorNormal();
}

void BottomRow::FollowResize() {
  ResizeScreen(console_, view_);
  const uint8_t attr = console_.screen().TextAttr();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
  console_.screen().SetTextAttr(attr);
}

}  // namespace quire
