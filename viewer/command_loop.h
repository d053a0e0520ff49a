// The reader's main loop: one key at a time, turned into a command and carried out, then the
// position indicator and section title refreshed, until the user quits.
#pragma once

#include <cstdint>
#include <functional>

#include "book/book.h"
#include "console/console.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/section_menu.h"
#include "viewer/view_state.h"

namespace quire {

// The find asks for a text (Find) or looks again for the last one from after its last hit (Repeat).
enum class FindMode { Find, Repeat };

// The commands that layers above the viewer own. The loop calls them through this interface so
// that the viewer does not depend on them; each does nothing until its layer provides it.
class CommandHandlers {
 public:
  virtual ~CommandHandlers() = default;
  // True when the find took a text to look for: a repeat always does, a prompted find unless its
  // prompt was left with Esc. A plain Enter then repeats it.
  virtual bool FindText(FindMode /*mode*/) { return false; }
  // The repeat key does nothing until something has been searched for.
  virtual bool SearchTextEmpty() const { return true; }
  virtual void SendToFile() {}
  virtual void PrintBook() {}
  virtual void SelectProgram() {}
  // Whether any line of the book names a program, for the help window to list X.
  virtual bool BookHasProgramLines() { return false; }
};

class CommandLoop {
 public:
  CommandLoop(Desk& desk, Book& book, SectionMenu& menu, CommandHandlers& handlers)
      : desk_(desk),
        console_(desk.console()),
        book_(book),
        renderer_(desk.renderer()),
        view_(desk.view()),
        menu_(menu),
        handlers_(handlers) {}

  // Returns when the reader should end: after the plain Q key, Y or Enter at the quit prompt, or
  // Q in the section menu. The caller shuts down.
  void Run();

  // One key as the loop reads it, upper-cased (so that an extended code from 61h to 7Ah acts as
  // the code 20h lower: Alt-F1 as Up, Ctrl-Right as Shift-F1 and so on); false when the reader
  // should end.
  bool Execute(uint8_t code, bool extended);

  // Moves the text rows by one: up (true) blanks the last text row, down the first.
  void ScrollRows(bool up);

 private:
  bool ExecuteExtended(uint8_t code);
  bool ExecutePlain(uint8_t code);
  bool QuitPrompt();
  void InformationWindow();
  void OpenInformationWindow();
  void HelpWindow();
  void ShowWindowUntilKey(const std::function<void()>& open);
  void NextScheme();
  void LineUp();
  void LineDown();
  void PanLeft8();
  void PanRight8();
  int Rows() const { return view_.ScreenRows; }
  bool LastLineShown() const { return view_.TopLine + Rows() - 3 >= view_.LineCount; }

  Desk& desk_;
  Console& console_;
  Book& book_;
  Renderer& renderer_;
  ViewState& view_;
  SectionMenu& menu_;
  CommandHandlers& handlers_;
  // A plain Enter repeats the last find: from a prompted find that took a text to the next key
  // that is not Enter.
  bool enter_repeats_ = false;
};

}  // namespace quire
