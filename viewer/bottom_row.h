// The dialogues of the bottom row, which every command shares: the text prompt with its input
// field, and the question answered by one key. Each is an overlay of the desk while it is open, so
// that after a change of the terminal's size it comes again on the new bottom row, with what was
// typed kept. Each returns what it read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quire {

inline constexpr int kPromptFieldWidth = 37;

class Desk;

struct PromptAnswer {
  std::string text;  // the edited text; the starting text again after Esc
  uint8_t exit_key;  // Enter or Esc, or the extended Up or Down
};

// A question answered by one key, written at column 1 of the bottom row.
struct Question {
  std::string_view text;
  uint8_t attr = 0;
  int cursor_back = 2;      // the cursor stands this many columns before the text's end
  bool show_cursor = true;  // on the default answer; a notice leaves the cursor as it is
  bool blank_row = false;   // the row is blanked in `attr` first; otherwise what is past the text stays
};

struct KeyAnswer {
  uint8_t code;  // upper-cased (a to z only)
  bool extended;
};

class BottomRow {
 public:
  explicit BottomRow(Desk& desk) : desk_(desk) {}

  // The prompt, preceded by one blank, and a field holding `text`, in PromptAttr; afterwards the
  // cursor is hidden and the status bars are back.
  PromptAnswer PromptLine(std::string_view prompt, std::string_view text);

  // Shows the question and reads keys until one that `accepts` takes. The status bars are not
  // redrawn: what the answer leads to decides.
  KeyAnswer AskKey(const Question& question, const std::function<bool(const KeyAnswer&)>& accepts);

  // The text in the current attribute from the cursor on, the cursor then just after it.
  void WriteAtCursor(std::string_view text);
  // Blanks the bottom row in TextAttr, for a message of its own.
  void Clear();

 private:
  void WriteQuestion(const Question& question);

  Desk& desk_;
};

}  // namespace quire
