#include "bind/book_assembler.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "bind/line_checks.h"
#include "bind/utf8.h"
#include "book/book_image.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace quire {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr uint8_t kAlmostEqual = 0xF7;  // '≈', what a tilde is stored as

struct Code {
  uint8_t on;
  uint8_t off;
};
// Bold, italic and underline, in the order of their bits.
constexpr Code kCodes[] = {{0x06, 0x05}, {0x10, 0x11}, {0x03, 0x04}};
constexpr uint8_t kEmphasis = kBold | kItalic | kUnderline;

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

}  // namespace

std::string StyledBytes(std::span<const StyledChar> chars) {
  std::string out;
  uint8_t on = 0;
  for (const StyledChar& c : chars) {
    const uint8_t wanted = c.style & kEmphasis;
    if (wanted != on) {
      const uint8_t going = on & ~wanted;
      SwitchOff(going, out);
      SwitchOn(going ? wanted : wanted & ~on, out);
      on = wanted;
    }
    out += static_cast<char>(c.byte);
  }
  SwitchOff(on, out);
  return out;
}

CharResult TextChar(char32_t c) {
  if (c == '\t') return {0x09, {}};
  if (c == '\f') return {0x0C, {}};
  if (c == 0) return {std::nullopt, "NUL byte"};
  if (c == '\r') return {std::nullopt, "a carriage return inside a line"};
  if (c == kByteOrderMark) return {std::nullopt, "byte order mark (U+FEFF) inside the text"};
  if (c < 0x20 || c == 0x7F) return {std::nullopt, "control character " + CodePoint(c)};
  const std::optional<uint8_t> byte = Cp437FromCodePoint(c);
  if (!byte) return {std::nullopt, "character " + Quoted(c) + " has no code page 437 form"};
  if (c >= 0x80) {
    if (const auto meaning = CodeMeaning(*byte)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", *byte);
      return {std::nullopt, Quoted(c) + " is byte " + hex + "h, which the reader takes as " +
                                std::string(*meaning) + ": it cannot be shown as a character"};
    }
  }
  return {byte, {}};
}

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
  if (line != cursor_line_ || offset < cursor_offset_) {
    cursor_line_ = line;
    cursor_offset_ = line_starts_[static_cast<size_t>(line - 1)];
    cursor_column_ = 1;
  }
  // Columns count characters: every byte but a UTF-8 continuation byte starts one.
  for (; cursor_offset_ < offset; ++cursor_offset_) {
    if ((static_cast<uint8_t>(text_[cursor_offset_]) & 0xC0) != 0x80) ++cursor_column_;
  }
  return {line, cursor_column_, std::move(message)};
}

std::optional<uint8_t> BookAssembler::Byte(char32_t c, int line, int column, Diagnostic& error) {
  if (c == '~') {
    if (tilde_warned_line_ != line) {
      Warn(line, column,
           "the reader never shows '~' (and on paper it starts a new page): it is stored as '\u2248'");
      tilde_warned_line_ = line;
    }
    return kAlmostEqual;
  }
  const CharResult converted = TextChar(c);
  if (!converted.byte) error = {line, column, converted.message};
  return converted.byte;
}

bool BookAssembler::AddLine(std::string bytes, int source_line, bool literal, Diagnostic& error) {
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == kEsc) {
    error = {source_line, 0,
             "'\u2190' (U+2190) starts a line: the reader takes its byte 1Bh there as the start of a stored "
             "screen image"};
    return false;
  }
  if (book_.lines.size() == kMaxLines) {
    if (book_.lines_past_limit++ == 0) book_.first_source_line_past_limit = source_line;
    return true;
  }
  for (const auto& problem :
       {literal ? PrefixProblem(bytes) : std::nullopt, MarkerProblem(bytes), LengthProblem(bytes)}) {
    if (problem) Warn(source_line, 1, *problem);
  }
  book_.lines.push_back({std::move(bytes), source_line});
  return true;
}

bool BookAssembler::AddCodeLine(std::string bytes, int source_line, Diagnostic& error) {
  return AddLine(std::move(bytes), source_line, true, error);
}

bool BookAssembler::StartSection(std::string title, int source_line, int column, Diagnostic& error) {
  if (book_.sections.size() == kMaxMenuTitles) {
    error = {source_line, column,
             "too many sections: " + std::to_string(kMaxMenuTitles + 1) + " (at most " +
                 std::to_string(kMaxMenuTitles) + ")"};
    return false;
  }
  book_.sections.push_back({std::move(title), book_.lines.size(), source_line});
  return true;
}

void BookAssembler::Warn(int line, int column, std::string message) {
  warnings_.Add({line, column, std::move(message)});
}

std::optional<Diagnostic> CheckText(std::string_view text, SourceMap& places) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text.substr(i));
    if (c.status != Utf8Char::kChar) return places.At(i, "invalid UTF-8");
    if (c.code_point == 0) return places.At(i, "NUL byte");
    if (c.code_point == kByteOrderMark && i > 0)
      return places.At(i, "byte order mark (U+FEFF) inside the text");
    i += c.length;
  }
  return std::nullopt;
}

bool BookAssembler::TakeBook(BookSource& into, Diagnostic& error) {
  if (LineCount() == 0) {
    error = {0, 0, "the book has no text lines"};
    return false;
  }
  into = std::move(book_);
  return true;
}

std::vector<std::u32string> SourceLines(std::string_view text) {
  constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::vector<std::u32string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::u32string chars;
    size_t bad = 0;
    DecodeUtf8(raw, chars, bad);  // checked whole already
    lines.push_back(std::move(chars));
  }
  return lines;
}

}  // namespace quire
