// The bottom-row dialogues the output commands share: which part of the book to output, a notice
// that waits for Esc, a yes/no question with a default; and the text of a line as it is output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_decoder.h"
#include "book/program_marker.h"
#include "console/console.h"
#include "viewer/bottom_row.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr std::string_view kOutputRangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
inline constexpr int kNoticeLength = 80;

class OutputDialogues {
 public:
  OutputDialogues(Desk& desk, Book& book)
      : desk_(desk), console_(desk.console()), book_(book), renderer_(desk.renderer()), view_(desk.view()) {}

  // Whole book, the section holding TopLine or the lines on the screen; nothing when cancelled
  // with Esc.
  std::optional<LineRange> AskOutputRange();
  // Two blanks, the message's first 80 characters and ".  Press Esc.  " over the bottom row, until
  // a plain Esc; then the status bars.
  void ShowNotice(std::string_view message);
  // The question with `default_answer` shown; only Y, N and Enter answer, Enter taking the default.
  bool AskYesNo(std::string_view question, bool default_answer);
  // The bottom-row text prompt.
  PromptAnswer PromptLine(std::string_view prompt, std::string_view text);

  BottomRow& bottom_row() { return desk_.bottom_row(); }

 private:
  LineRange RangeOf(uint8_t choice) const;

  Desk& desk_;
  Console& console_;
  Book& book_;
  Renderer& renderer_;
  ViewState& view_;
};

// Line `line` as it is output: the margin, then its plain text with the emphasis codes kept, cut
// to 255 characters, with the line's kind and the decoder state after it (`from`: the state the line
// before it in the output left); nothing for a plain line that begins with the screen-only mark,
// which leaves the state as it was.
std::optional<PlainLine> OutputText(const LineDecoder& decoder, uint16_t line, std::string_view margin,
                                    const DecoderState& from = {});

}  // namespace quire
