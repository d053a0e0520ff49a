/*
 * Asks the output commands' questions on the bottom row and prepares lines for output. A question
 * passes its text and a key filter to AskKey, and the status bars are drawn again once a key is
 * accepted; PromptLine redraws nothing itself and leaves that to its caller. OutputText needs no
 * dialogue: a caller feeds it lines in order and carries the decoder state from one to the next.
 */
#include "output/dialogues.h"

#include <algorithm>

#include "console/keyboard.h"
#include "text/strings.h"

namespace quire {

namespace {

bool IsRangeKey(const KeyAnswer& a) {
  return !a.extended && (a.code == key::kEnter || a.code == key::kEsc || a.code == 'C' || a.code == 'S' ||
                         a.code == 'W');
}

}  // namespace

std::optional<LineRange> OutputDialogues::AskOutputRange() {
  const KeyAnswer answer =
      bottom_row().AskKey({.text = kOutputRangeQuestion, .attr = view_.PromptAttr, .blank_row = true}, IsRangeKey);
  console_.screen().CursorHidden();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  if (answer.code == key::kEsc) return std::nullopt;
  // Enter takes the S that the question shows as its default.
  return RangeOf(answer.code == key::kEnter ? 'S' : answer.code);
}

// The lines of an answer to the range question: W, S or C.
LineRange OutputDialogues::RangeOf(uint8_t choice) const {
  // A book without sections has no section bounds to look up, so S, and with it Enter, means the
  // whole book.
  if (choice == 'S' && book_.image().SectionCount() == 0) choice = 'W';
  const uint16_t top = view_.TopLine;
  if (choice == 'S') return {book_.SectionStartOf(top), book_.SectionEndOf(top)};
  if (choice == 'W') return {1, view_.LineCount};
  // With TopLine 100 and 25 screen rows the last line is 122, or LineCount if that is smaller. The
  // sum is made as int, so it cannot wrap at 65535 before it is capped.
  return {top, static_cast<uint16_t>(std::min<int>(top + view_.ScreenRows - 3, view_.LineCount))};
}

void OutputDialogues::ShowNotice(std::string_view message) {
  std::string text = "  ";
  text += message.substr(0, kNoticeLength);
  text += ".  Press Esc.  ";
  // The caller's colour is kept and put back, where the questions switch to the text colour
  // instead.
  const uint8_t attr = console_.screen().TextAttr();
  bottom_row().AskKey({.text = text, .attr = view_.PromptAttr, .show_cursor = false},
                      [](const KeyAnswer& a) { return !a.extended && a.code == key::kEsc; });
  console_.screen().SetTextAttr(attr);
  renderer_.DrawStatusBars();
}

bool OutputDialogues::AskYesNo(std::string_view question, bool default_answer) {
  std::string text = " ";
  text += question;
  text += " ? (Y/N) ";
  text += default_answer ? "Y " : "N ";
  const KeyAnswer key_read = bottom_row().AskKey({.text = text, .attr = view_.PromptAttr}, [](const KeyAnswer& a) {
    return !a.extended && (a.code == key::kEnter || a.code == 'N' || a.code == 'Y');
  });
  console_.screen().CursorHidden();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  return key_read.code == key::kEnter ? default_answer : key_read.code == 'Y';
}

PromptAnswer OutputDialogues::PromptLine(std::string_view prompt, std::string_view text) {
  return bottom_row().PromptLine(prompt, text);
}

std::optional<PlainLine> OutputText(const LineDecoder& decoder, uint16_t line, std::string_view margin,
                                    const DecoderState& from) {
  PlainLine plain = decoder.BuildPlainLine(line, true, from);
  // The mark is looked for before the margin goes in, which would move it away from position 1.
  if (plain.kind == LineKind::PlainLine && PosOf(kScreenOnlyMark, plain.text) == 1) return std::nullopt;
  plain.text.insert(0, margin);
  // The margin counts towards the limit: one of 10 characters leaves 245 for the text.
  if (plain.text.size() > kMaxPlainLength) plain.text.resize(kMaxPlainLength);
  return plain;
}

}  // namespace quire
