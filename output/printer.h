// The P command: a part of the book printed in numbered pages of a chosen length on an HP laser
// (PCL) or Epson dot-matrix (ESC/P) printer, the book's emphasis turned into the printer's own
// codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "output/dialogues.h"
#include "output/printer_codes.h"
#include "output/printer_port.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr std::string_view kPrinterQuestion =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
inline constexpr std::string_view kPageLengthPrompt = "Printing page length: ";
inline constexpr std::string_view kPrintingBanner = "  PRINTING (press Esc to cancel)  ";
inline constexpr uint8_t kPrintingBannerAttr = 0x1E;  // yellow on blue, whatever the scheme
inline constexpr int16_t kShortestPage = 13;
inline constexpr int16_t kLongestPage = 199;

class Printer {
 public:
  // `range`: the lines printed, as the range question sets them (the find's range too).
  Printer(Desk& desk, Book& book, LineRange& range, PrinterPort& port)
      : desk_(desk),
        console_(desk.console()),
        book_(book),
        decoder_(desk.decoder()),
        renderer_(desk.renderer()),
        view_(desk.view()),
        range_(range),
        port_(port),
        dialogues_(desk, book) {}

  // The whole command: printer check, the questions, printing, cancel.
  void PrintBook();

  // Kept from one print run to the next.
  bool AltLineChars() const { return alt_line_chars_; }
  bool ContinueAnswer() const { return continue_answer_; }

 private:
  bool PrinterReady();
  bool AskPrinterFamily();
  void SetPrinterCodes();
  bool AskRangeAndPageLength();
  void PrintRange();
  // `state`: what the line before it left; the line leaves its own there.
  bool PrintLine(uint16_t line, DecoderState& state);
  bool PrintChar(uint8_t ch, uint16_t line, LineKind kind);
  bool EndPage();
  bool NewPage();
  void PrintPageHeader();
  void ShowPrintingBanner();
  void DrawPrintingBanner();
  bool StopRequested();
  void SendLineEnd() { port_.Send("\r\n"); }

  Desk& desk_;
  Console& console_;
  Book& book_;
  LineDecoder& decoder_;
  Renderer& renderer_;
  ViewState& view_;
  LineRange& range_;
  PrinterPort& port_;
  OutputDialogues dialogues_;

  // Set afresh by each run.
  bool printer_is_hp_ = false;
  PrinterCodeTable printer_codes_{};
  int16_t page_length_ = kDefaultPageLength;
  uint16_t page_number_ = 1;
  int lines_on_page_ = 0;
  bool pause_each_page_ = false;
  // Kept for the whole program run.
  bool alt_line_chars_ = false;
  bool continue_answer_ = true;
};

}  // namespace quire
