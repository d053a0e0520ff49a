// How the readings of texts that are not book sources (Markdown, a formatted man page, plain
// text) make their book: characters turned into code page 437 one at a time, those it lacks into
// their nearest forms with a warning for each such character; lines and sections kept with the
// source line they came from, within the limits of a book, each stored so that the reader shows
// what it holds; and the warnings the reader's own ways call for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bind/book_source.h"

namespace quire {

// What a reading takes from the command line: a section level given there wins over the file's,
// and a title the file itself does not give (the file's name, say). `strict`: a character that
// code page 437 lacks is a fault at its place, instead of being shown by its nearest form.
struct ReadingOptions {
  uint8_t section_level = 0;
  std::string fallback_title;
  // A character that code page 437 lacks is refused instead of shown by its nearest form.
  bool strict = false;
};

// Emphasis as the book stores it, one bit each, and a mark for characters a wrap may not break at.
enum Style : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kNoBreak = 8 };

struct StyledChar {
  uint8_t byte = ' ';
  uint8_t style = 0;
};

// The stored bytes of styled characters: each emphasis switched on where it starts and off where
// it ends or where the line does. An emphasis still on after another goes off is switched on again,
// since on the screen every "off" code ends the highlight.
std::string StyledBytes(std::span<const StyledChar> chars);

// How one character of such a text is stored: its code page 437 byte, or, where it has none the
// reader can show (a character the code page lacks, a control character, a glyph whose byte the
// reader takes as a code), the bytes of its nearest form (see text/transliteration.h; the plain
// ASCII stand-in of a code's glyph, "?" for a control character). Tabs and form feeds are bytes
// of their own, and so is "~".
struct CharForm {
  std::string_view bytes;
  bool exact = true;  // the bytes are the character itself
};
CharForm FormOf(char32_t c);

// What is wrong with a character whose form is not exact, as a fault: "character 'ĉ' (U+0109) has
// no code page 437 form" and the like.
std::string RefusalOf(char32_t c);

struct SourcePlace {
  int line = 0;
  int column = 0;
};

// Places in a text by byte offset: line and column (in characters), both from 1. Lookups that go
// forward, as a reading's do, cost no more in all than one pass over the text.
class SourceMap {
 public:
  explicit SourceMap(std::string_view text);
  int LineOf(size_t offset) const;
  Diagnostic At(size_t offset, std::string message);

 private:
  std::string_view text_;
  std::vector<size_t> line_starts_;
  size_t cursor_offset_ = 0;  // the place of the last lookup, to go on from
  int cursor_line_ = 1;
  int cursor_column_ = 1;
};

class BookAssembler {
 public:
  BookAssembler(WarningList& warnings, const ReadingOptions& options)
      : warnings_(warnings), strict_(options.strict) {}

  BookSource& book() { return book_; }
  const BookSource& book() const { return book_; }
  size_t LineCount() const { return book_.lines.size() + book_.lines_past_limit; }

  // The stored bytes of a character, or nothing with `error` set. A character not stored as itself
  // is shown by its nearest form, with one warning for each such character at its first place
  // (`place()`, asked only then), which TakeBook completes with how often it occurs; with `strict`
  // it is the fault instead.
  template <typename PlaceOf>
  std::optional<std::string_view> Bytes(char32_t c, PlaceOf place, Diagnostic& error) {
    const CharForm form = FormOf(c);
    if (form.exact) return form.bytes;
    return Inexact(c, form.bytes, place(), error);
  }
  std::optional<std::string_view> Bytes(char32_t c, int line, int column, Diagnostic& error) {
    return Bytes(c, [&] { return SourcePlace{line, column}; }, error);
  }

  // A line of stored bytes: text with emphasis codes and tabs. `literal`: taken over as it stands
  // (plain text, a man page), so that a start the reader would hide is not meant as a mark. A line
  // that holds a "~", or starts with the byte 1Bh (the glyph '←') or, being literal, with a mark,
  // is stored so that the reader shows it as it is written (LineForm::kShownAsWritten); a "~" in
  // a screen-only line or a program marker's line the author wrote as such stays hidden, with a
  // warning. False, with `error`, when the line cannot be stored; today every line can.
  bool AddLine(std::string bytes, int source_line, bool literal, Diagnostic& error);
  // A line of code, shown apart from the text: its code page 437 bytes without emphasis codes (a
  // tab is 8 blanks, as in any line), stored as an EscLine in the book's scheme's code colour,
  // every character shown ("~" too). False, with `error`, when it cannot be stored.
  bool AddCodeLine(std::string bytes, int source_line, Diagnostic& error);
  // A section whose first line is the next one added. False, with `error`, past 56 sections.
  bool StartSection(std::string title, int source_line, int column, Diagnostic& error);
  void Warn(int line, int column, std::string message);
  // The book made, moved into `into`: an empty text gives a book of one empty line. The warnings
  // of the characters shown by their nearest forms get their counts. True; `error` is for faults
  // of the whole book, of which there are none today.
  bool TakeBook(BookSource& into, Diagnostic& error);

 private:
  // A character shown by its nearest form: one warning per character, counted.
  struct NearestForm {
    char32_t c;
    std::string_view shown;
    size_t count = 0;
    size_t warning = 0;  // its index in the warnings
  };
  std::optional<std::string_view> Inexact(char32_t c, std::string_view shown, SourcePlace place,
                                          Diagnostic& error);
  bool Store(SourceLine line);

  BookSource book_;
  WarningList& warnings_;
  bool strict_ = false;
  std::vector<NearestForm> nearest_forms_;
  std::unordered_map<char32_t, size_t> nearest_form_of_;  // index into nearest_forms_
};

// The lines of a text already checked by CheckText, each decoded: a leading byte order mark
// dropped, split at LF, a CR before it dropped.
std::vector<std::u32string> SourceLines(std::string_view text);

// UTF-8 that is sound to read character by character: the first invalid sequence or NUL byte, as
// a fault at its place; nothing when there is none. (A byte order mark past the start is a
// character, shown as nothing.)
std::optional<Diagnostic> CheckText(std::string_view text, SourceMap& places);
inline constexpr std::string_view kNotUtf8 = "invalid UTF-8";

}  // namespace quire
