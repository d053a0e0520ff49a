/*
 * Builds the reader's layers on one terminal and frames a session on it. Initialise prepares the
 * screen and the view, Run gives control to the command loop, and Shutdown hands the screen back
 * using the VideoType and StartAttr that Initialise stored, so Initialise must come first.
 */
#include "app/reader.h"

#include "console/screen_hand_over.h"
#include "text/strings.h"

namespace quire {

// Members are built in the order the class declares them, whatever the order here. Later ones take
// references from earlier ones, as view_ does from desk_, so moving a declaration can bind a
// reference to an unbuilt object.
Reader::Reader(Terminal& terminal, BookImage& image, ReaderSettings settings)
    : console_(terminal),
      book_(image),
      decoder_(book_),
      desk_(console_, book_, decoder_),
      view_(desk_.view()),
      renderer_(desk_.renderer()),
      menu_(desk_, book_),
      finder_(desk_, book_, range_),
      sender_(desk_, book_, range_, settings.stall_limit_ms),
      printer_channel_(std::move(settings.printer), console_.children(), settings.stall_limit_ms),
      printer_(desk_, book_, range_, printer_channel_),
      swap_executor_(settings.swap_region),
      runner_(swap_executor_),
      launcher_(desk_, book_, runner_),
      handlers_(finder_, sender_, printer_, launcher_, settings.sealed),
      loop_(desk_, book_, menu_, handlers_) {
  console_.line_editor().StartUp();
}

void Reader::SetUpScreen() {
  Screen& screen = console_.screen();
  view_.ScreenRows = screen.WindowBottom() + 1;
  if (!screen.IsColour()) {
    view_.VideoType = 1;
  } else {
    view_.VideoType = screen.HasEgaOrVga() ? 3 : 2;
  }
  screen.BrightBackgrounds(view_.VideoType);
  screen.CursorHidden();
}

void Reader::ChooseScheme(const ColourArgument& colour) {
  BookImage& image = book_.image();
  // A screen without colour starts on scheme 0 whatever the book holds, but a scheme from the
  // command line overrides that too.
  renderer_.SelectScheme(console_.screen().IsColour() ? image.SchemeNumber() : 0);
  if (colour.scheme) {
    renderer_.SelectScheme(*colour.scheme);
    image.SetSchemeNumber(static_cast<uint8_t>(*colour.scheme));
  }
}

bool Reader::Initialise(const ColourArgument& colour) {
  Screen& screen = console_.screen();
  SetUpScreen();
  view_.StartAttr = screen.TextAttr();
  ChooseScheme(colour);
  view_.LineCount = book_.LineCount();
  view_.ColumnOffset = 0;
  renderer_.UseTextAttr();
  if (screen.IsColour()) {
    view_.FoundAttr = 0x30;
    renderer_.SetPromptAttr();
  } else {
    view_.FoundAttr = 0x70;
    view_.PromptAttr = 0x0F;
  }
  screen.FillArea(1, 1, kScreenColumns, view_.ScreenRows, 7, 0, ' ');
  screen.CursorHidden();
  view_.TopLine = 1;
  view_.MenuChoice = 1;
  view_.MarginString = RepeatChar(' ', book_.image().MarginWidth());
  book_.PadMenuTitles();
  // With two or more sections the menu opens first, and the page is not drawn here.
  if (book_.image().MenuCount() >= 2) return menu_.Open() != MenuExit::Quit;
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
  return true;
}

void Reader::Run() { loop_.Run(); }

void Reader::Shutdown() {
  ScreenHandOver(console_.screen(), view_.VideoType, view_.StartAttr).GiveUp();
  console_.Present();
}

}  // namespace quire
