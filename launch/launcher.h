// The X command: the lines of the page that name a program, one chosen with the arrow keys where
// there are several, and the run with the terminal handed to the program and taken back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book.h"
#include "book/line_decoder.h"
#include "book/program_marker.h"
#include "console/console.h"
#include "launch/program_runner.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr std::string_view kSelectPrompt =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
inline constexpr std::string_view kReturnMessage = "Press any key to return to text viewer";
inline constexpr uint8_t kMessageAttr = 0x0E;  // yellow on black

// A marker as the run takes it: the grammar's reading with the name also upper-cased, as the
// messages show it, a command text of any length. Empty for a text the grammar does not cover.
struct MarkerCommand {
  std::string name;          // as written: what is looked for and started
  std::string display_name;  // upper-cased (a to z only)
  std::string parameters;
  bool no_pause = false;
  bool no_swap = false;
  bool too_long = false;  // a command text past 80 characters, which is not run
};
std::optional<MarkerCommand> ParseMarker(std::string_view text);

class Launcher {
 public:
  Launcher(Desk& desk, Book& book, ProgramRunner& runner)
      : desk_(desk),
        console_(desk.console()),
        book_(book),
        decoder_(desk.decoder()),
        renderer_(desk.renderer()),
        view_(desk.view()),
        runner_(runner) {}

  // A plain line whose text, emphasis codes kept, begins with a marker the grammar covers, with a
  // command text of any length. (A line that begins with "[X" and has no colon or no "]" after it
  // names nothing: X passes over it.)
  bool IsProgramLine(uint16_t line);
  // Whether any line of the book is a program line; the book's text never changes, so the book
  // is read through once.
  bool BookHasProgramLines();
  // The whole X command; the page is drawn again at its end in every case.
  void SelectProgram();
  // Runs the marker of a program line's text and brings the reader's screen back.
  void RunMarker(std::string_view text);

  // Of the marker run last.
  bool NoPause() const { return no_pause_; }

 private:
  int LastPageLine() const { return view_.TopLine + view_.ScreenRows - 3; }
  int RowOf(int line) const { return line - view_.TopLine + 2; }
  // The page's program lines, top first.
  std::vector<uint16_t> ProgramLinesOnPage();
  std::optional<uint16_t> ChooseLine(std::vector<uint16_t> lines);
  void WritePrompt();
  void Highlight(int line);
  void ReportFailure(int result, const std::string& display_name);
  void SetUpScreen();

  Desk& desk_;
  Console& console_;
  Book& book_;
  LineDecoder& decoder_;
  Renderer& renderer_;
  ViewState& view_;
  ProgramRunner& runner_;
  bool no_pause_ = false;
  std::optional<bool> has_program_lines_;
};

}  // namespace quire
