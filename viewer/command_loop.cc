#include "viewer/command_loop.h"

#include "console/keyboard.h"
#include "viewer/bottom_row.h"
#include "viewer/help_window.h"

namespace quire {
namespace {

constexpr int kMaxColumnOffset = 185;  // the last offset from which a pan to the right is allowed
constexpr uint8_t kF1 = 0x3B;           // no other extended code upper-cases into it

}  // namespace

void CommandLoop::Run() {
  for (;;) {
    const BiosKey key = desk_.NextKey();
    uint8_t code = UpperKey(key.code);
    bool extended = key.extended;
    // F10 (and Ctrl-F7, upper-cased into it) is the menu key whatever else is going on; every
    // other key but Enter ends the run of repeats that a prompted find starts.
    if (extended && code == key::kF10) {
      extended = false;
      code = 'M';
    } else if (enter_repeats_) {
      enter_repeats_ = !extended && code == key::kEnter;
      if (enter_repeats_) code = 'R';
    }
    if (!Execute(code, extended)) return;
    renderer_.ShowPosition();
    if (!extended && code == 'Q') return;
  }
}

bool CommandLoop::Execute(uint8_t code, bool extended) {
  return extended ? ExecuteExtended(code) : ExecutePlain(code);
}

bool CommandLoop::ExecuteExtended(uint8_t code) {
  switch (code) {
    case key::kUp:  // Alt-F1 too, once upper-cased
      LineUp();
      break;
    case key::kDown:  // Alt-F9
      LineDown();
      break;
    case key::kPgUp:  // Alt-F2
      if (view_.TopLine > 1) {
        view_.TopLine = view_.TopLine < Rows() - 2 ? 1 : static_cast<uint16_t>(view_.TopLine - (Rows() - 3));
        renderer_.DrawPage();
      }
      break;
    case key::kPgDn:  // Alt-F10
      if (!LastLineShown()) {
        view_.TopLine = static_cast<uint16_t>(view_.TopLine + Rows() - 3);
        renderer_.DrawPage();
      }
      break;
    case key::kHome: case key::kCtrlPgUp:  // and Ctrl-F10
      view_.TopLine = 1;
      renderer_.DrawPage();
      break;
    case key::kEnd: case key::kShiftF3:  // and Alt-F8; Shift-F3 also Ctrl-PgDn
      if (view_.LineCount > Rows() - 2) {
        view_.TopLine = static_cast<uint16_t>(view_.LineCount - (Rows() - 3));
        renderer_.DrawPage();
      }
      break;
    case key::kLeft:  // Alt-F4
      if (view_.ColumnOffset > 0) {
        --view_.ColumnOffset;
        renderer_.DrawPage();
      }
      break;
    case key::kRight:  // Alt-F6
      if (view_.ColumnOffset <= kMaxColumnOffset) {
        ++view_.ColumnOffset;
        renderer_.DrawPage();
      }
      break;
    case key::kShiftTab: case key::kDel:  // Del also Ctrl-Left
      PanLeft8();
      break;
    case key::kShiftF1:  // also Ctrl-Right
      PanRight8();
      break;
    case key::kAltC:
      NextScheme();
      break;
    case kF1:
      HelpWindow();
      break;
    default:
      break;
  }
  return true;
}

bool CommandLoop::ExecutePlain(uint8_t code) {
  const int menu_count = book_.image().MenuCount();
  switch (code) {
    case key::kEsc:
      if (menu_count >= 2) return menu_.Open() != MenuExit::Quit;
      return QuitPrompt();
    case key::kSpace:
      LineDown();
      break;
    case key::kTab:
      PanRight8();
      break;
    case 'F':
      enter_repeats_ = handlers_.FindText(FindMode::Find);
      break;
    case 'R':
      if (!handlers_.SearchTextEmpty()) handlers_.FindText(FindMode::Repeat);
      break;
    case 'I':
      InformationWindow();
      break;
    case 'M':
      if (menu_count >= 2) return menu_.Open() != MenuExit::Quit;
      break;
    case 'T':
      if (OffersSendToFile(book_.image().OutputOptions())) handlers_.SendToFile();
      break;
    case 'P':
      if (OffersPrint(book_.image().OutputOptions())) handlers_.PrintBook();
      break;
    case 'X':
      handlers_.SelectProgram();
      break;
    case '?':
      HelpWindow();
      break;
    default:
      break;
  }
  return true;
}

void CommandLoop::ScrollRows(bool up) {
  Screen& screen = console_.screen();
  renderer_.UseTextAttr();
  screen.Window(1, 2, kScreenColumns, Rows() - 1);
  screen.MoveCursor(1, 1);
  if (up) {
    screen.DeleteLine();
  } else {
    screen.InsertLine();
  }
  screen.Window(1, 1, kScreenColumns, Rows());
}

void CommandLoop::LineUp() {
  if (view_.TopLine <= 1) return;
  ScrollRows(false);
  --view_.TopLine;
  // The rows that moved may begin from another decoder state now; the screen sends only what
  // changed, the row that came into view as a rule.
  renderer_.DrawPage();
}

void CommandLoop::LineDown() {
  if (LastLineShown()) return;
  ScrollRows(true);
  ++view_.TopLine;
  renderer_.DrawPage();
}

void CommandLoop::PanLeft8() {
  view_.ColumnOffset = view_.ColumnOffset > 7 ? static_cast<uint8_t>(view_.ColumnOffset - 8) : 0;
  renderer_.DrawPage();
}

void CommandLoop::PanRight8() {
  if (view_.ColumnOffset > kMaxColumnOffset) return;
  view_.ColumnOffset = static_cast<uint8_t>(view_.ColumnOffset + 8);
  renderer_.DrawPage();
}

void CommandLoop::NextScheme() {
  if (!console_.screen().IsColour()) return;
  BookImage& image = book_.image();
  image.SetSchemeNumber(image.SchemeNumber() >= 18 ? 0 : static_cast<uint8_t>(image.SchemeNumber() + 1));
  renderer_.SelectScheme(image.SchemeNumber());
  renderer_.SetPromptAttr();
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
}

bool CommandLoop::QuitPrompt() {
  // Extended keys are not told apart here: their second code counts as a character.
  const Question question = {.text = "  Quit? (Y/N) Y  ", .attr = 0x07, .cursor_back = 3};
  const KeyAnswer answer = desk_.bottom_row().AskKey(question, [](const KeyAnswer& a) {
    return a.code == key::kEnter || a.code == 'Y' || a.code == key::kEsc || a.code == 'N';
  });
  if (answer.code == key::kEnter || answer.code == 'Y') return false;
  console_.screen().CursorHidden();
  renderer_.DrawStatusBars();
  return true;
}

void CommandLoop::InformationWindow() {
  ShowWindowUntilKey([this] { OpenInformationWindow(); });
}

void CommandLoop::OpenInformationWindow() {
  Screen& screen = console_.screen();
  const bool colour = screen.IsColour();
  const int fore = colour ? 15 : 7;
  const int back = colour ? 1 : 0;
  screen.OpenPopup(8, 6, 72, 20, fore, back, 1);
  screen.SetTextAttr(Screen::MakeAttr(fore, back));
  const BookImage& image = book_.image();
  for (int i = 1; i <= image.InfoLineCount(); ++i) screen.PutCentred(10, 70, 7 + i, fore, back, image.InfoLine(i));
}

void CommandLoop::HelpWindow() {
  const BookImage& image = book_.image();
  const std::vector<HelpKey> keys = HelpKeys({.output_options = image.OutputOptions(),
                                              .program_lines = handlers_.BookHasProgramLines(),
                                              .section_menu = image.MenuCount() >= 2,
                                              .colour = console_.screen().IsColour()});
  ShowWindowUntilKey([this, &keys] { OpenHelpWindow(console_.screen(), Rows(), keys); });
}

// The window stays over the page, drawn again by `open` after a change of size, until any key,
// which does nothing else.
void CommandLoop::ShowWindowUntilKey(const std::function<void()>& open) {
  {
    open();
    const Desk::Overlay window = desk_.Open(open);
    desk_.NextKey();
  }
  console_.screen().ClosePopup();
  renderer_.UseTextAttr();
}

}  // namespace quire
