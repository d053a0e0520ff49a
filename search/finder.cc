#include "search/finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/strings.h"
#include "viewer/bottom_row.h"
#include "viewer/row_layout.h"

namespace quire {
namespace {

constexpr std::string_view kFindPrompt = "Text to find: ";
constexpr std::string_view kRangeQuestion = " <G>lobal or <L>ocal search? ";
constexpr std::string_view kSearching = " Searching (    ) ";
constexpr int kPercentColumn = 13;  // the four places between the brackets of kSearching

// The hit line goes to this row, with the lines before it above it.
constexpr int kHitRow = 12;

std::string_view FailureMessage(bool repeat, bool global) {
  if (repeat) return global ? "- Repeat (global) search unsuccessful -" : "- Repeat (local) search unsuccessful -";
  return global ? "- Global search unsuccessful -" : "- Local search unsuccessful -";
}

// Rounds to the nearest whole number, halves upward.
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

bool Finder::FindText(FindMode mode) {
  if (mode == FindMode::Find) return PromptedFind();
  Repeat();
  return true;
}

bool Finder::PromptedFind() {
  const PromptAnswer answer = desk_.bottom_row().PromptLine(kFindPrompt, search_text_);
  search_text_ = answer.text;
  if (answer.exit_key == key::kEsc) {
    renderer_.DrawStatusBars();
    return false;
  }
  search_pattern_ = UpperText(search_text_);
  const bool range_chosen = AskRange();
  SetRange();  // also after Esc, so that a repeat scans the range just chosen
  if (range_chosen) {
    Scan(range_.first, false);
  } else {
    Finish();
  }
  return true;
}

// A repeat scans the kept range from the line after the last hit. That line may lie before the
// range (a hit in another section, or a range set since by an output command); the scan then
// starts at the range's first line, so that it never finds anything outside the range.
void Finder::Repeat() {
  Scan(std::max<int>(resume_line_, range_.first), true);
}

bool Finder::AskRange() {
  std::string question(kRangeQuestion);
  question += global_search_ ? "G " : "L ";
  const KeyAnswer answer =
      desk_.bottom_row().AskKey({.text = question, .attr = view_.PromptAttr}, [](const KeyAnswer& a) {
        return !a.extended &&
               (a.code == key::kEnter || a.code == key::kEsc || a.code == 'G' || a.code == 'L');
      });
  if (answer.code == 'G' || answer.code == 'L') global_search_ = answer.code == 'G';
  console_.screen().CursorHidden();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  return answer.code != key::kEsc;
}

void Finder::SetRange() {
  if (global_search_) {
    range_ = {1, book_.LineCount()};
  } else {
    range_ = {book_.SectionStartOf(view_.TopLine), book_.SectionEndOf(view_.TopLine)};
  }
}

// The lines are searched in runs that end before each multiple of kProgressStep, so
// that the progress step and the Esc test come exactly where a line-by-line scan has them.
void Finder::Scan(int start, bool repeat) {
  const auto show_searching = [this] {
    console_.screen().PutString(1, view_.ScreenRows, view_.PromptAttr, kSearching);
  };
  show_searching();
  const Desk::Overlay searching = desk_.Open(show_searching);
  throttle_.Restart();
  if (!BuildFoldedText()) {
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
    return;
  }
  const int last = range_.last;
  const char rarest = folded_.RarestOf(search_pattern_);
  for (int line = start; line <= last;) {
    if (line % kProgressStep == 0 && !(repeat && line == start)) {
      if (StopRequested()) {
        renderer_.DrawStatusBars();
        renderer_.DrawPage();
        return;
      }
      ShowPercent(line);
      if (throttle_.Due()) console_.Present();
    }
    const int run_last = std::min(last, (line / kProgressStep + 1) * kProgressStep - 1);
    folded_.Build(static_cast<uint16_t>(line), static_cast<uint16_t>(run_last));
    const int at = folded_.FindInRun(search_pattern_, rarest);
    if (at > 0) {
      const FoldedLines::Place hit = folded_.PlaceOf(static_cast<size_t>(at - 1));
      ShowHit(hit);
      Finish();
      return;
    }
    line = run_last + 1;
  }
  ReportFailure(repeat);
  Finish();
}

// The first find builds the book's folded text, once. That is quick for any book the binder makes,
// but a book of long stored screen images is slow to decode: after each step that the throttle
// finds long, the per cent built is shown and Esc stops the find, as in the scan. False: stopped.
bool Finder::BuildFoldedText() {
  const uint16_t line_count = book_.LineCount();
  while (!folded_.Complete()) {
    folded_.BuildUpTo(static_cast<uint16_t>(std::min<int>(line_count, folded_.BuiltLines() + kProgressStep)));
    if (folded_.Complete() || !throttle_.Due()) continue;
    ShowShare(folded_.BuiltLines(), line_count);
    console_.Present();
    if (StopRequested()) return false;
  }
  return true;
}

bool Finder::StopRequested() {
  const std::optional<BiosKey> waiting = desk_.WaitingKey();
  return waiting && *waiting == BiosKey{key::kEsc, false};
}

void Finder::ShowPercent(int line) {
  const int first = range_.first;
  ShowShare(line - first, range_.last - first + 1);
}

// `done` of `all` as a per cent between the brackets of the progress text.
void Finder::ShowShare(int done, int all) {
  const double share = static_cast<double>(done) / all;
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", RoundHalfUp(share * 100.0));
  console_.screen().PutString(kPercentColumn, view_.ScreenRows, view_.PromptAttr, text);
}

void Finder::ShowHit(const FoldedLines::Place& hit) {
  resume_line_ = static_cast<uint16_t>(hit.line + 1);
  int row = hit.line + 1;  // one of the first ten lines stays on the first page, in its own row
  if (hit.line >= kHitRow - 1) {
    view_.TopLine = static_cast<uint16_t>(hit.line - (kHitRow - 2));
    row = kHitRow;
  } else {
    view_.TopLine = 1;
  }
  renderer_.DrawPage();
  if (row <= view_.ScreenRows - 1) RepaintHit(hit, row);
}

// The characters of the hit keep their text and take FoundAttr; only the cells of the hit's row
// that show its characters are touched.
void Finder::RepaintHit(const FoldedLines::Place& hit, int row) {
  Screen& screen = console_.screen();
  const RowLayout layout = renderer_.LayOut(hit.line, row);
  for (int k = 0; k < static_cast<int>(search_text_.size()); ++k) {
    const int col = layout.ColumnOf(hit.position + k);
    if (col == 0) continue;
    screen.PutString(col, row, view_.FoundAttr, std::string(1, static_cast<char>(screen.CharAt(col, row))));
  }
}

void Finder::ReportFailure(bool repeat) {
  desk_.bottom_row().Clear();
  console_.screen().PutCentred(1, kScreenColumns, view_.ScreenRows, 14, 0,
                               FailureMessage(repeat, global_search_));
  console_.Delay(kFailureMessageMs);
}

void Finder::Finish() {
  renderer_.DrawStatusBars();
}

}  // namespace quire
