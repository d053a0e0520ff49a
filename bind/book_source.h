// A book as its source file describes it, before it is laid out into a BookImage: the header
// settings, the stored lines in reading order and the sections. Every line and section remembers
// the source line it came from, so that the checks made after parsing can still name it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quire {

// A problem found in a source file. Line and column count from 1; 0 means "not known", so a
// message about the whole file has line 0 and one about a whole line has column 0.
struct Diagnostic {
  int line = 0;
  int column = 0;
  std::string message;
};

// "file:line:column: message", leaving out the parts that are 0.
std::string FormatDiagnostic(std::string_view file, const Diagnostic& diagnostic);

// Whether a diagnostic's place comes before another's in the source.
inline bool Before(const Diagnostic& a, const Diagnostic& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The warnings of one reading, in the order of the source. Every warning is counted with its
// place, but only the first few keep their message: no more are ever written, and a large source
// with a warning on every line would otherwise hold millions of messages.
class WarningList {
 public:
  static constexpr size_t kWritten = 20;

  // The warning's index, by which Reword finds it again.
  size_t Add(Diagnostic warning);
  // A new message for a warning already added, once more is known (a count); nothing for one past
  // the first kWritten, whose message is not kept.
  void Reword(size_t index, std::string message);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The first kWritten warnings, messages and all.
  const Diagnostic& operator[](size_t i) const { return written_[i]; }
  std::vector<Diagnostic>::const_iterator begin() const { return written_.begin(); }
  std::vector<Diagnostic>::const_iterator end() const { return written_.end(); }
  // How many warnings come before the fault (all of them without one, or with a fault about the
  // whole book, at line 0).
  size_t CountBefore(const std::optional<Diagnostic>& fault) const;

 private:
  std::vector<Diagnostic> written_;
  std::vector<std::pair<int, int>> later_places_;  // line and column of each warning past kWritten
  size_t count_ = 0;
};

// What the header directives set. Strings hold code page 437 bytes.
struct BookSettings {
  std::string title;
  std::vector<std::string> headings;
  std::vector<std::string> info_lines;
  uint8_t menu_style = 1;
  uint8_t scheme = 0;
  uint8_t margin = 0;
  uint8_t output_options = 0;  // 0 none, 1 print, 2 file, 3 both
  bool packed = false;
  // Markdown only: the heading level that starts sections, 1 to 6; 0 chooses it by the headings.
  uint8_t section_level = 0;
};

// How a line's bytes become the stored line. A book source's lines are stored as they are; a
// reading's line that must show every character it holds (a "~", a start the reader would hide)
// is stored as a NulLine, or as an EscLine where it has emphasis, and a code line as an EscLine in
// the scheme's code colour. These two wait for the book's final margin and scheme, and so are made
// when the book is compiled (StoredLineOf).
enum class LineForm : uint8_t { kAsStored, kShownAsWritten, kCode };

struct SourceLine {
  std::string bytes;  // the stored line without its carriage return; for the other forms the
                      // line as a plain line of text, emphasis codes and tabs
  int source_line = 0;
  LineForm form = LineForm::kAsStored;
};

struct SourceSection {
  std::string title;
  size_t first_line = 0;  // index into BookSource::lines
  int source_line = 0;
};

struct BookSource {
  BookSettings settings;
  std::vector<SourceLine> lines;
  std::vector<SourceSection> sections;
  // Text lines past the most a book holds are counted, not kept, so that the fault can say by how
  // many lines the book is too long without holding them all.
  size_t lines_past_limit = 0;
  int first_source_line_past_limit = 0;
};

}  // namespace quire
