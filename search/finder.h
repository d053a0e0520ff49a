// Find and repeat: a text looked for, without regard to the case of a to z, line by line through
// the whole book or the section that holds TopLine; the first line holding it is shown with the
// found characters repainted. The repeat goes on from the line after the last hit without asking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "search/folded_lines.h"
#include "console/present_throttle.h"
#include "viewer/command_loop.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

// Lines between two progress steps, which are also the only places a scan looks for Esc.
inline constexpr int kProgressStep = 80;
// How long a failed find shows its message.
inline constexpr int kFailureMessageMs = 1500;

class Finder {
 public:
  // `range`: the lines a find scans, which the output commands set too.
  Finder(Desk& desk, Book& book, LineRange& range)
      : desk_(desk),
        console_(desk.console()),
        book_(book),
        decoder_(desk.decoder()),
        renderer_(desk.renderer()),
        view_(desk.view()),
        range_(range),
        folded_(desk.decoder()),
        throttle_([&desk] { return desk.console().terminal().Now(); }) {}

  // The prompted find or the repeat. True when a text was taken to look for: always for a repeat,
  // for a find unless its prompt was left with Esc.
  bool FindText(FindMode mode);

  const std::string& SearchText() const { return search_text_; }
  const std::string& SearchPattern() const { return search_pattern_; }
  bool GlobalSearch() const { return global_search_; }
  uint16_t ResumeLine() const { return resume_line_; }

 private:
  bool PromptedFind();
  void Repeat();
  // False when the question was left with Esc.
  bool AskRange();
  void SetRange();
  void Scan(int start, bool repeat);
  // Whether a key is waiting and is a plain Esc; any other key is thrown away.
  bool StopRequested();
  void ShowPercent(int line);
  void ShowShare(int done, int all);
  bool BuildFoldedText();
  void ShowHit(const FoldedLines::Place& hit);
  void RepaintHit(const FoldedLines::Place& hit, int row);
  void ReportFailure(bool repeat);
  void Finish();

  Desk& desk_;
  Console& console_;
  Book& book_;
  LineDecoder& decoder_;
  Renderer& renderer_;
  ViewState& view_;
  LineRange& range_;
  FoldedLines folded_;
  PresentThrottle throttle_;

  std::string search_text_;     // as typed; the starting text of the next prompt
  std::string search_pattern_;  // upper-cased, a to z only
  bool global_search_ = true;   // the last answer to the global-or-local question
  uint16_t resume_line_ = 1;    // the line after the last hit
};

}  // namespace quire
