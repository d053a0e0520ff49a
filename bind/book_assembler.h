// How the readings of texts that are not book sources (Markdown, a formatted man page, plain
// text) make their book: characters turned into code page 437 one at a time, with faults worded for
// authors who cannot write {xHH}; lines and sections kept with the source line they came from,
// within the limits of a book; and the warnings the reader's own ways call for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bind/book_source.h"

namespace quire {

// What a reading takes from the command line: a section level given there wins over the file's,
// and a title the file itself does not give (the file's name, say).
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

// The code page 437 byte of one character of such a text, or why it has none. Tabs and form feeds
// are bytes of their own; a tilde is the caller's (see BookAssembler::Byte).
struct CharResult {
  std::optional<uint8_t> byte;
  std::string message;
};
CharResult TextChar(char32_t c);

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
  explicit BookAssembler(WarningList& warnings) : warnings_(warnings) {}

  BookSource& book() { return book_; }
  const BookSource& book() const { return book_; }
  size_t LineCount() const { return book_.lines.size() + book_.lines_past_limit; }

  // The stored byte of a character at `line` and `column`, or nothing with `error` set. A tilde,
  // which the reader never shows and which starts a page on paper, is stored as '≈' with a
  // warning once for its line.
  std::optional<uint8_t> Byte(char32_t c, int line, int column, Diagnostic& error);

  // A line of stored bytes. `literal`: taken over as it stands (plain text, a man page, a code
  // block), so that a start which the reader reads as a prefix is warned of. False, with `error`,
  // for a line that starts with the byte 1Bh (the glyph '←'), which would make it a stored screen
  // image.
  bool AddLine(std::string bytes, int source_line, bool literal, Diagnostic& error);
  // A section whose first line is the next one added. False, with `error`, past 56 sections.
  bool StartSection(std::string title, int source_line, int column, Diagnostic& error);
  void Warn(int line, int column, std::string message);
  // The book made, moved into `into`; false, with `error`, when it has no text line.
  bool TakeBook(BookSource& into, Diagnostic& error);

 private:
  BookSource book_;
  WarningList& warnings_;
  int tilde_warned_line_ = 0;
};

// The lines of a text already checked by CheckText, each decoded: a leading byte order mark
// dropped, split at LF, a CR before it dropped.
std::vector<std::u32string> SourceLines(std::string_view text);

// UTF-8 that is sound to read character by character: the first invalid sequence, NUL byte or
// byte order mark past the start, as a fault at its place; nothing when there is none.
std::optional<Diagnostic> CheckText(std::string_view text, SourceMap& places);

}  // namespace quire
