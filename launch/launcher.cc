#include "launch/launcher.h"

#include "console/keyboard.h"
#include "console/screen_hand_over.h"
#include "text/strings.h"
#include "viewer/resize.h"

namespace quire {

namespace {

constexpr uint8_t kHighlightAttr = 0x30;      // black on cyan
constexpr uint8_t kMonoHighlightAttr = 0x70;  // black on light grey
constexpr uint8_t kPromptAttr = 0x4E;         // yellow on red
constexpr uint8_t kMonoPromptAttr = 0x70;

}  // namespace

std::optional<MarkerCommand> ParseMarker(std::string_view text) {
  const std::optional<ProgramMarker> marker = ReadProgramMarkerOfAnyLength(text);
  if (!marker) return std::nullopt;
  return MarkerCommand{marker->name,      UpperText(marker->name), marker->parameters,
                       marker->no_pause,  marker->no_swap,         marker->CommandTooLong()};
}

bool Launcher::IsProgramLine(uint16_t line) {
  if (line == 0 || line > book_.LineCount()) return false;
  const PlainLine plain = decoder_.BuildPlainLine(line, true);
  return plain.kind == LineKind::PlainLine && ReadProgramMarkerOfAnyLength(plain.text).has_value();
}

bool Launcher::BookHasProgramLines() {
  if (!has_program_lines_) {
    has_program_lines_ = false;
    for (int line = 1; line <= book_.LineCount() && !*has_program_lines_; ++line) {
      has_program_lines_ = IsProgramLine(static_cast<uint16_t>(line));
    }
  }
  return *has_program_lines_;
}

std::vector<uint16_t> Launcher::ProgramLinesOnPage() {
  std::vector<uint16_t> lines;
  for (int line = view_.TopLine; line <= LastPageLine(); ++line) {
    if (IsProgramLine(static_cast<uint16_t>(line))) lines.push_back(static_cast<uint16_t>(line));
  }
  return lines;
}

void Launcher::SelectProgram() {
  const std::vector<uint16_t> lines = ProgramLinesOnPage();
  std::optional<uint16_t> chosen;
  if (lines.size() == 1) chosen = lines.front();
  if (lines.size() > 1) chosen = ChooseLine(lines);
  if (chosen) {
    RunMarker(decoder_.BuildPlainLine(*chosen, true).text);
  }
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
}

// The prompt over the status bar and the first program line of the page highlighted; the arrow
// keys move the highlight round the page's program lines.
std::optional<uint16_t> Launcher::ChooseLine(std::vector<uint16_t> lines) {
  size_t selected = 0;
  const auto start_choice = [&] {
    WritePrompt();
    selected = 0;
    Highlight(lines[selected]);
  };
  start_choice();
  // After a change of size the choice starts again on the page drawn at the new size, which may
  // hold no program line.
  const Desk::Overlay choosing = desk_.Open([&] {
    renderer_.UseTextAttr();
    lines = ProgramLinesOnPage();
    if (!lines.empty()) start_choice();
  });
  for (;;) {
    const std::optional<BiosKey> key = desk_.NextKeyUnless([&] { return lines.empty(); });
    if (!key) return std::nullopt;
    const uint8_t code = UpperKey(key->code);
    if (key->extended) {
      const bool up = code == key::kUp || code == key::kLeft;
      const bool down = code == key::kDown || code == key::kRight;
      if (up || down) {
        renderer_.DrawRow(lines[selected], RowOf(lines[selected]));
        selected = (selected + (up ? lines.size() - 1 : 1)) % lines.size();
        Highlight(lines[selected]);
      }
      continue;
    }
    if (code == key::kEnter || code == 'X') return lines[selected];
    if (code == key::kEsc) return std::nullopt;
  }
}

void Launcher::WritePrompt() {
  Screen& screen = console_.screen();
  screen.PutString(1, view_.ScreenRows, screen.IsColour() ? kPromptAttr : kMonoPromptAttr, kSelectPrompt);
}

void Launcher::Highlight(int line) {
  Screen& screen = console_.screen();
  const uint8_t attr = screen.IsColour() ? kHighlightAttr : kMonoHighlightAttr;
  const int row = RowOf(line);
  for (int x = 1; x <= kScreenColumns; ++x) {
    const char ch = static_cast<char>(screen.CharAt(x, row));
    screen.PutString(x, row, attr, std::string_view(&ch, 1));
  }
}

void Launcher::RunMarker(std::string_view text) {
  const std::optional<MarkerCommand> command = ParseMarker(text);
  if (!command) return;
  no_pause_ = command->no_pause;
  // The screen is given up as the reader's end gives it up, and nothing of it is kept.
  Screen& screen = console_.screen();
  Terminal& terminal = console_.terminal();
  ScreenHandOver(screen, view_.VideoType, view_.StartAttr).GiveUp();
  terminal.HandToProgram();
  terminal.WriteLine("Executing " + command->display_name);
  // A command text too long for the marker is not run: its program is reported not found, as an
  // empty name is.
  const int result = command->too_long
                         ? run_result::kNotFound
                         : runner_.RunProgram(command->name, command->parameters, command->no_swap);
  if (result != run_result::kRan) {
    terminal.TakeFromProgram();
    SetUpScreen();
    ReportFailure(result, command->display_name);
    return;
  }
  screen.CursorHidden();
  if (!no_pause_) {
    const int column = 1 + (kScreenColumns - static_cast<int>(kReturnMessage.size())) / 2;
    terminal.AwaitKeyOver(column, view_.ScreenRows, kMessageAttr, kReturnMessage);
  }
  terminal.TakeFromProgram();
  SetUpScreen();
}

// As the reader's start sets the screen up: the size the terminal has now, the meaning of the
// attributes' bit 7, the cursor hidden.
void Launcher::SetUpScreen() {
  ResizeScreen(console_, view_);
  ScreenHandOver(console_.screen(), view_.VideoType, view_.StartAttr).TakeBack();
}

void Launcher::ReportFailure(int result, const std::string& display_name) {
  Screen& screen = console_.screen();
  const auto show = [&] {
    screen.FillArea(1, 1, kScreenColumns, view_.ScreenRows, 7, 0, ' ');
    if (result == run_result::kNotFound) {
      screen.PutCentred(1, kScreenColumns, 10, 14, 0, display_name + " not found.  Press any key.");
    } else if (result == run_result::kNoMemory) {
      screen.PutCentred(1, kScreenColumns, 10, 14, 0, "Not enough memory to run program.");
      screen.PutCentred(1, kScreenColumns, 11, 14, 0, "Consider increasing the availability of");
      screen.PutCentred(1, kScreenColumns, 12, 14, 0, "either EMS memory or disk space on current drive.");
      screen.PutCentred(1, kScreenColumns, 13, 14, 0, "Press any key.");
    } else {
      screen.PutCentred(1, kScreenColumns, 10, 14, 0, "Cannot execute " + display_name + "   Press any key.");
    }
  };
  show();
  const Desk::Overlay message = desk_.Open(show);
  desk_.NextKey();
}

}  // namespace quire
