/*
 * Turns decoded characters into stored code page 437 bytes and gathers lines and sections into one
 * book, with warnings along the way. A reading first passes its text through CheckText, then
 * splits it with SourceLines or finds places through a SourceMap. Its characters go through Bytes,
 * which leaves inexact ones to Inexact, and the resulting lines go through AddLine or AddCodeLine,
 * which both end in Store. TakeBook comes last, because it moves the book out and needs the final
 * count of each replaced character.
 */
#include "bind/book_assembler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "bind/line_checks.h"
#include "book/book_image.h"
#include "book/program_marker.h"
#include "text/cp437.h"
#include "text/transliteration.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace quire {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr int kTabWidth = 8;

struct Code {
  uint8_t on;
  uint8_t off;
};
// Bold, italic and underline, in the order of their bits.
constexpr Code kCodes[] = {{0x06, 0x05}, {0x10, 0x11}, {0x03, 0x04}};
// Leaves out kNoBreak, which matters to wrapping alone: a change in that bit must put no code into
// the stored bytes.
constexpr uint8_t kEmphasis = kBold | kItalic | kUnderline;

bool IsCodeOn(uint8_t b) { return b == 0x03 || b == 0x06 || b == 0x10; }
bool IsCodeOff(uint8_t b) { return b == 0x04 || b == 0x05 || b == 0x11; }

// Every byte as a one-byte string, for the forms that are a single byte.
constexpr std::array<char, 256> kEveryByte = [] {
  std::array<char, 256> bytes{};
  for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b);
  return bytes;
}();

// The view points into a table of static lifetime, so it may be kept after the call, as the
// `shown` of a NearestForm is.
std::string_view OneByte(uint8_t b) { return {&kEveryByte[b], 1}; }

void SwitchOn(uint8_t styles, std::string& out) {
  for (size_t i = 0; i < std::size(kCodes); ++i) {
    if (styles & (1u << i)) out += static_cast<char>(kCodes[i].on);
  }
}

void SwitchOff(uint8_t styles, std::string& out) {
  for (size_t i = 0; i < std::size(kCodes); ++i) {
    if (styles & (1u << i)) out += static_cast<char>(kCodes[i].off);
  }
}

std::string CodePoint(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

std::string Quoted(char32_t c) { return "'" + EncodeUtf8(c) + "' (" + CodePoint(c) + ")"; }

// What the reader takes a byte for that a character's glyph stands for, where that is not the
// character.
std::optional<std::string_view> CodeMeaning(uint8_t byte) {
  static constexpr std::pair<uint8_t, std::string_view> kMeanings[] = {
      {0x03, "underline on"}, {0x04, "underline off"}, {0x05, "bold off"},
      {0x06, "bold on"},      {0x10, "italic on"},     {0x11, "italic off"},
      {0x09, "a tab"},        {0x0C, "a form feed"},   {0x0D, "the end of a line"}};
  for (const auto& [code, meaning] : kMeanings) {
    if (byte == code) return meaning;
  }
  return std::nullopt;
}

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// Why a character is not stored as itself, before what it is shown as.
std::string WhyNotItself(char32_t c) {
  if (c == '\r') return "a carriage return inside a line";
  if (c == kByteOrderMark) return "byte order mark (U+FEFF) inside the text";
  if (c == 0) return "NUL byte";
  if (IsControl(c)) return "control character " + CodePoint(c);
  if (const std::optional<uint8_t> byte = Cp437FromCodePoint(c)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", *byte);
    return Quoted(c) + " is byte " + hex + "h, which the reader takes as " + std::string(*CodeMeaning(*byte));
  }
  return "character " + Quoted(c) + " has no code page 437 form";
}

// The form in double quotes, or in single ones where it holds a double quote.
std::string NearestFormMessage(char32_t c, std::string_view shown) {
  if (shown.empty()) return WhyNotItself(c) + ": left out";
  const std::string form = Cp437ToUtf8(shown);
  const char quote = form.find('"') == std::string::npos ? '"' : '\'';
  return WhyNotItself(c) + ": shown as " + quote + form + quote;
}

std::string Times(size_t count) {
  return count == 1 ? "once" : std::to_string(count) + " times, the first here";
}

}  // namespace

std::string StyledBytes(std::span<const StyledChar> chars) {
  std::string out;
  uint8_t on = 0;
  for (const StyledChar& c : chars) {
    const uint8_t wanted = c.style & kEmphasis;
    if (wanted != on) {
      const uint8_t going = on & ~wanted;
      SwitchOff(going, out);
      // When anything went off, all wanted styles are sent again; otherwise just the new ones.
      // From bold and italic (3) to italic (2), `going` is 1, so 05h and then 10h are written.
      // From bold (1) to bold and underline (5), `going` is 0 and 03h alone is written.
      SwitchOn(going ? wanted : wanted & ~on, out);
      on = wanted;
    }
    out += static_cast<char>(c.byte);
  }
  SwitchOff(on, out);
  return out;
}

CharForm FormOf(char32_t c) {
  // Tab and form feed must come before the IsControl test, which would turn them into the unknown
  // form.
  if (c == '\t' || c == '\f') return {OneByte(static_cast<uint8_t>(c))};
  if (IsControl(c)) return {kUnknownForm, false};
  if (c < 0x80) return {OneByte(static_cast<uint8_t>(c))};
  if (const std::optional<uint8_t> byte = Cp437FromCodePoint(c)) {
    if (CodeMeaning(*byte)) return {OneByte(static_cast<uint8_t>(Cp437Ascii(*byte))), false};
    return {OneByte(*byte)};
  }
  return {NearestCp437Form(c), false};
}

std::string RefusalOf(char32_t c) {
  const std::string why = WhyNotItself(c);
  // Control characters skip the lookup, so the added clause is kept for glyphs whose byte the
  // reader takes as a code.
  const std::optional<uint8_t> byte = IsControl(c) ? std::nullopt : Cp437FromCodePoint(c);
  return byte ? why + ": it cannot be shown as a character" : why;
}

// Keeps a view of the text, which must outlive the map. The first start is 0 even for an empty
// text, so LineOf gives at least 1.
SourceMap::SourceMap(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_starts_.push_back(i + 1);
  }
}

int SourceMap::LineOf(size_t offset) const {
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<int>(after - line_starts_.begin());
}

Diagnostic SourceMap::At(size_t offset, std::string message) {
  offset = std::min(offset, text_.size());
  const int line = LineOf(offset);
  // The count goes on from the last lookup only within the same line and not backwards; otherwise
  // it restarts at the beginning of the line.
  if (line != cursor_line_ || offset < cursor_offset_) {
    cursor_line_ = line;
    cursor_offset_ = line_starts_[static_cast<size_t>(line - 1)];
    cursor_column_ = 1;
  }
  // Columns count characters: every byte but a UTF-8 continuation byte starts one.
  for (; cursor_offset_ < offset; ++cursor_offset_) {
    // With "é!" (C3h A9h 21h), offset 2 gives column 2: C3h moves the column on and A9h does not.
    if ((static_cast<uint8_t>(text_[cursor_offset_]) & 0xC0) != 0x80) ++cursor_column_;
  }
  return {line, cursor_column_, std::move(message)};
}

std::optional<std::string_view> BookAssembler::Inexact(char32_t c, std::string_view shown, SourcePlace place,
                                                       Diagnostic& error) {
  if (strict_) {
    error = {place.line, place.column, RefusalOf(c)};
    return std::nullopt;
  }
  // The index offered is the one the push_back below will fill, so map and vector stay in step.
  // The count starts at 0 and is raised for the first occurrence as well.
  const auto [it, first] = nearest_form_of_.try_emplace(c, nearest_forms_.size());
  if (first) {
    const size_t warning = warnings_.Add({place.line, place.column, NearestFormMessage(c, shown)});
    nearest_forms_.push_back({c, shown, 0, warning});
  }
  ++nearest_forms_[it->second].count;
  return shown;
}

namespace {

// The plain text's length of a line shown as written: a tab is 8 blanks, an emphasis code nothing.
size_t ShownLength(std::string_view bytes) {
  // Bold on, "Hi", bold off, a tab and "x" make 0 + 2 + 0 + 8 + 1 = 11.
  size_t length = 0;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    length += b == kTab ? kTabWidth : IsCodeOn(b) || IsCodeOff(b) ? 0 : 1;
  }
  return length;
}

// Whether a "~" stands in what the screen shows of a plain line, past its hidden prefix.
bool ShowsTildeAfter(std::string_view bytes, size_t hidden) {
  return bytes.find('~', std::min(hidden, bytes.size())) != std::string_view::npos;
}

}  // namespace

bool BookAssembler::AddLine(std::string bytes, int source_line, bool literal, Diagnostic&) {
  SourceLine line{std::move(bytes), source_line};
  // Decides between two treatments. A hidden prefix in a line that is not literal is kept as a
  // mark; a literal line with such a prefix, such as one from plain text, is stored to be shown in
  // full. A "~" inside the prefix itself brings no warning.
  const size_t hidden = HiddenPrefixLength(line.bytes);
  const bool tilde = line.bytes.find('~') != std::string::npos;
  if (!literal && hidden > 0) {
    // A screen-only line or a program marker, as its author meant it: it stays one.
    if (ShowsTildeAfter(line.bytes, hidden)) {
      Warn(source_line, 1, "the reader never shows '~' in a screen-only line or a program marker's line");
    }
  } else if (tilde || hidden > 0 || (!line.bytes.empty() && static_cast<uint8_t>(line.bytes[0]) == kEsc)) {
    line.form = LineForm::kShownAsWritten;
  }
  return Store(std::move(line));
}

bool BookAssembler::AddCodeLine(std::string bytes, int source_line, Diagnostic&) {
  return Store({std::move(bytes), source_line, LineForm::kCode});
}

bool BookAssembler::Store(SourceLine line) {
  // Lines past the limit are counted but not stored, and get no length or marker warnings. The
  // call still succeeds, so a reading runs to its end and the total is known; the source line of
  // the first one is kept.
  if (book_.lines.size() == kMaxLines) {
    if (book_.lines_past_limit++ == 0) book_.first_source_line_past_limit = line.source_line;
    return true;
  }
  if (line.form == LineForm::kAsStored) {
    for (const auto& problem : {MarkerProblem(line.bytes), LengthProblem(line.bytes)}) {
      if (problem) Warn(line.source_line, 1, *problem);
    }
  } else if (const auto problem = PlainLengthProblem(ShownLength(line.bytes))) {
    Warn(line.source_line, 1, *problem);
  }
  book_.lines.push_back(std::move(line));
  return true;
}

bool BookAssembler::StartSection(std::string title, int source_line, int column, Diagnostic& error) {
  if (book_.sections.size() == kMaxMenuTitles) {
    error = {source_line, column,
             "too many sections: " + std::to_string(kMaxMenuTitles + 1) + " (at most " +
                 std::to_string(kMaxMenuTitles) + ")"};
    return false;
  }
  // The section records the index the next stored line will get, so it must be started before its
  // first line is added.
  book_.sections.push_back({std::move(title), book_.lines.size(), source_line});
  return true;
}

void BookAssembler::Warn(int line, int column, std::string message) {
  warnings_.Add({line, column, std::move(message)});
}

bool BookAssembler::TakeBook(BookSource& into, Diagnostic&) {
  // An empty text is an empty page.
  if (LineCount() == 0) book_.lines.push_back({"", 1});
  for (const NearestForm& form : nearest_forms_) {
    // The warning keeps its index and place; its text is built anew with the count, ending in
    // "(once)" or, for three, "(3 times, the first here)".
    warnings_.Reword(form.warning, NearestFormMessage(form.c, form.shown) + " (" + Times(form.count) + ")");
  }
  into = std::move(book_);
  return true;
}

std::optional<Diagnostic> CheckText(std::string_view text, SourceMap& places) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text.substr(i));
    if (c.status != Utf8Char::kChar) return places.At(i, std::string(kNotUtf8));
    // NUL is valid UTF-8 and decodes without complaint, so it needs a test of its own.
    if (c.code_point == 0) return places.At(i, "NUL byte");
    i += c.length;
  }
  return std::nullopt;
}

std::vector<std::u32string> SourceLines(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::vector<std::u32string> lines;
  while (!text.empty()) {
    std::u32string chars;
    size_t bad = 0;
    // The decoding result and `bad` are ignored, which holds only for text that CheckText has
    // passed. A text with nothing after its byte order mark gives no lines at all.
    DecodeUtf8(TakeLine(text), chars, bad);  // checked whole already
    lines.push_back(std::move(chars));
  }
  return lines;
}

}  // namespace quire
