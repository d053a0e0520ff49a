#include "output/printer.h"

#include <optional>

#include "console/keyboard.h"
#include "text/strings.h"

namespace quire {

namespace {

constexpr int kPageNumberWidth = 73;
constexpr size_t kPageLengthAnswerLength = 8;
constexpr uint8_t kCodeOfEsc = 27;

// The page number right-aligned in 73 positions, then ".".
std::string PageNumberLine(uint16_t number) {
  const std::string digits = std::to_string(number);
  std::string line = RepeatChar(' ', kPageNumberWidth - static_cast<int>(digits.size()));
  line += digits;
  line += '.';
  return line;
}

}  // namespace

void Printer::PrintBook() {
  pause_each_page_ = false;
  if (!PrinterReady()) {
    console_.terminal().Bell();
    dialogues_.ShowNotice("Printer not ready");
    renderer_.DrawStatusBars();
    return;
  }
  if (AskPrinterFamily()) {
    SetPrinterCodes();
    if (AskRangeAndPageLength()) {
      renderer_.DrawStatusBars();
      pause_each_page_ = dialogues_.AskYesNo("Pause after each page", pause_each_page_);
      alt_line_chars_ = dialogues_.AskYesNo("Use alternative line drawing characters", alt_line_chars_);
      PrintRange();
    }
  }
  port_.EndRun();
}

bool Printer::PrinterReady() { return port_.Ready(); }

bool Printer::AskPrinterFamily() {
  const KeyAnswer answer =
      dialogues_.bottom_row().AskKey({.text = kPrinterQuestion, .attr = view_.PromptAttr}, [](const KeyAnswer& a) {
        return !a.extended && (a.code == key::kEnter || a.code == key::kEsc || a.code == 'E' || a.code == 'H');
      });
  console_.screen().CursorHidden();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  if (answer.code == key::kEsc) return false;
  printer_is_hp_ = answer.code == 'H';
  return true;
}

void Printer::SetPrinterCodes() {
  page_length_ = kDefaultPageLength;
  printer_codes_ = PrinterCodesFor(printer_is_hp_);
}

// The range question and the page-length prompt come again, range first, until a length from
// 13 to 199 is given; the prompt then starts with the rejected number, or 66 after an answer
// that was not a number.
bool Printer::AskRangeAndPageLength() {
  for (;;) {
    const std::optional<LineRange> range = dialogues_.AskOutputRange();
    if (!range) return false;
    range_ = *range;
    PromptAnswer answer = dialogues_.PromptLine(kPageLengthPrompt, std::to_string(page_length_));
    if (answer.exit_key == key::kEsc) return false;
    if (answer.text.size() > kPageLengthAnswerLength) answer.text.resize(kPageLengthAnswerLength);
    const std::optional<int16_t> length = ReadPageLength(answer.text);
    page_length_ = length.value_or(kDefaultPageLength);
    if (length && page_length_ >= kShortestPage && page_length_ <= kLongestPage) return true;
  }
}

// The lines decode as one sequence of their own, from a fresh state.
void Printer::PrintRange() {
  DecoderState state;
  // A printer that takes nothing now is waited for with the keys looked at as between lines.
  port_.WatchForStop([this] { return StopRequested(); });
  ShowPrintingBanner();
  const Desk::Overlay banner = desk_.Open([this] { DrawPrintingBanner(); });
  port_.Send(PageLengthCode(printer_is_hp_, page_length_));
  lines_on_page_ = 0;
  page_number_ = 1;
  PrintPageHeader();
  for (int line = range_.first; line <= range_.last; ++line) {
    if (port_.Stopped() || StopRequested()) {
      renderer_.DrawStatusBars();
      return;
    }
    if (lines_on_page_ == page_length_ - 2 * kHeaderLines && !EndPage()) return;
    if (!PrintLine(static_cast<uint16_t>(line), state)) return;
  }
  for (int position = lines_on_page_ + 1; position <= page_length_ - kHeaderLines; ++position) SendLineEnd();
  renderer_.DrawStatusBars();
}

// False when printing stopped on the way.
bool Printer::PrintLine(uint16_t line, DecoderState& state) {
  const std::optional<PlainLine> text = OutputText(decoder_, line, view_.MarginString, state);
  if (!text) return true;
  state = text->state;
  const LineKind kind = text->kind;
  for (const char c : text->text) {
    if (!PrintChar(static_cast<uint8_t>(c), line, kind)) return false;
  }
  PrintChar(kCarriageReturn, line, kind);
  ++lines_on_page_;
  return true;
}

// A "~" breaks the page in a plain line only: in the other kinds the screen shows it, and so does
// the paper.
bool Printer::PrintChar(uint8_t ch, uint16_t line, LineKind kind) {
  if (ch == kTilde && kind != LineKind::PlainLine) {
    port_.Send("~");
    return true;
  }
  if (const int slot = SlotOfMarkupCode(ch)) {
    port_.Send(printer_codes_[static_cast<size_t>(slot - 1)]);
    return true;
  }
  switch (ch) {
    case kCarriageReturn:
      SendLineEnd();
      return true;
    case kTab:
      port_.Send("        ");
      return true;
    case kTilde: {
      // Not on the line before the first section, nor where a page has just begun.
      const uint16_t before_first_section = static_cast<uint16_t>(book_.image().SectionStart(1) - 1);
      if (line == before_first_section || lines_on_page_ == 0) return true;
      port_.Send("\f");
      return NewPage();
    }
    case kFormFeed:
      port_.Send("\f");
      return NewPage();
    default: {
      const char sent = static_cast<char>(alt_line_chars_ ? AltLineChar(ch) : ch);
      port_.Send(std::string_view(&sent, 1));
      return true;
    }
  }
}

// A full page: HP's six empty lines make the page's length, Epson feeds the form.
bool Printer::EndPage() {
  if (printer_is_hp_) {
    for (int i = 0; i < kHeaderLines; ++i) SendLineEnd();
  } else {
    port_.Send("\f");
  }
  return NewPage();
}

// False when the user answered that printing should not go on.
bool Printer::NewPage() {
  ++page_number_;
  if (pause_each_page_) {
    port_.Flush();
    if (port_.Stopped()) {  // Esc while the page went out: no question, as at a line start
      renderer_.DrawStatusBars();
      return false;
    }
    continue_answer_ = dialogues_.AskYesNo("Continue with next page", continue_answer_);
    if (!continue_answer_) return false;
    ShowPrintingBanner();
  }
  PrintPageHeader();
  lines_on_page_ = 0;
  return true;
}

void Printer::PrintPageHeader() {
  port_.Send(PageNumberLine(page_number_));
  for (int i = 0; i < kHeaderLines; ++i) SendLineEnd();
}

void Printer::ShowPrintingBanner() {
  DrawPrintingBanner();
  console_.Present();
}

void Printer::DrawPrintingBanner() {
  console_.screen().PutString(1, view_.ScreenRows, kPrintingBannerAttr, kPrintingBanner);
}

// A waiting key is read; code 27 stops, whether it came as a character or as the second code of
// an extended key. (A change of size redraws the screen with the banner, an overlay while printing
// goes on.) Asked at each line start, and between the short waits of a send that finds the printer
// taking nothing.
bool Printer::StopRequested() {
  const std::optional<BiosKey> waiting = desk_.WaitingKey();
  return waiting && waiting->code == kCodeOfEsc;
}

}  // namespace quire
