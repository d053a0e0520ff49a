// The dialogues of the bottom row, which every command shares: the text prompt with its input
// field, and the question answered by one key. Each follows a change of the terminal's size at
// once: the status bars and the page are drawn at the new size, then the dialogue again on the new
// bottom row, with what was typed kept. Each returns what it read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr int kPromptFieldWidth = 37;

struct PromptAnswer {
  std::string text;  // the edited text; the starting text again after Esc
  uint8_t exit_key;  // Enter or Esc, or the extended Up or Down
};

struct KeyAnswer {
  uint8_t code;  // upper-cased (a to z only)
  bool extended;
};

class BottomRow {
 public:
  BottomRow(Console& console, Renderer& renderer, ViewState& view)
      : console_(console), renderer_(renderer), view_(view) {}

  // The prompt, preceded by one blank, and a field holding `text`, in PromptAttr; afterwards the
  // cursor is hidden and the status bars are back.
  PromptAnswer PromptLine(std::string_view prompt, std::string_view text);

  // `question` at column 1 of the bottom row in `attr`, the cursor shown `cursor_back` columns
  // before its end (on the default answer), until a key that `accepts` takes is read. The status
  // bars are not redrawn: what the answer leads to decides.
  KeyAnswer AskKey(std::string_view question, uint8_t attr, int cursor_back,
                   const std::function<bool(const KeyAnswer&)>& accepts);

  // The terminal changed size: the screen takes it, the status bars and the page are drawn.
  void FollowResize();

 private:
  void WriteQuestion(std::string_view question, uint8_t attr, int cursor_back);

  Console& console_;
  Renderer& renderer_;
  ViewState& view_;
};

}  // namespace quire
