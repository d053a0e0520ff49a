/*
 * Converts one line of source, given as code points, into the code page 437 bytes the book stores.
 * Converter goes through the characters with one index, appending bytes until the end or the first
 * fault, which it reports with its column. Text lines have markup in braces, a doubled "@" at the
 * start and a check on glyphs that would turn into control codes. Directive values go through the
 * same character step without any of these.
 */
#include "bind/text_line.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "text/cp437.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace quire {
namespace {

// The name is what stands between the braces, so a closing tag includes its slash.
struct Tag {
  std::u32string_view name;
  uint8_t code;
};
// The emphasis codes: 3/4 underline, 6/5 bold, 16/17 italic (on/off).
constexpr Tag kTags[] = {{U"u", 0x03},  {U"/u", 0x04}, {U"b", 0x06},
                         {U"/b", 0x05}, {U"i", 0x10},  {U"/i", 0x11}};

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr size_t kLongestQuotedMarkup = 20;


// For U+2665 this gives '♥' (U+2665). The buffer has room for "U+", eight hex digits and the end
// byte.
std::string Quoted(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return std::string("'").append(EncodeUtf8(c)).append("' (").append(code).append(")");
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// "{xHH}": the byte, or nothing when the name is not of that form.
std::optional<uint8_t> HexEscape(std::u32string_view name) {
  // Exactly a small x and two digits: "x1B" gives 1 * 16 + 11 = 27. "x5" or "X1B" is no escape and
  // ends up as unknown markup.
  if (name.size() != 3 || name[0] != 'x') return std::nullopt;
  const int high = HexDigit(name[1]);
  const int low = HexDigit(name[2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<uint8_t>(high * 16 + low);
}

std::optional<uint8_t> TagCode(std::u32string_view name) {
  for (const Tag& tag : kTags) {
    if (tag.name == name) return tag.code;
  }
  return std::nullopt;
}

// The meaning a byte has in a text line, for the bytes that a character written as its glyph
// must not turn into without the author seeing it.
std::optional<std::string> SpecialMeaning(uint8_t byte, bool line_start) {
  // These count anywhere in a line; the two below count only as its first byte.
  static constexpr std::pair<uint8_t, std::string_view> kMeanings[] = {
      {0x03, "underline on"}, {0x04, "underline off"}, {0x05, "bold off"}, {0x06, "bold on"},
      {0x10, "italic on"},    {0x11, "italic off"},    {0x09, "a tab"},    {0x0C, "a form feed"}};
  for (const auto& [code, meaning] : kMeanings) {
    if (byte == code) return std::string(meaning);
  }
  if (line_start && byte == 0x1B) return "the start of a stored screen image";
  if (line_start && byte == 0x00) return "the start of a line of numeric codes";
  return std::nullopt;
}

// Good for one conversion, since the index and result are not reset. Each step either moves i_
// past what it has read and returns true, or returns false through Fail. The characters are only
// viewed and must outlive the converter.
class Converter {
 public:
  explicit Converter(std::u32string_view chars) : chars_(chars) {}

  TextLineResult Line();
  TextLineResult Value();

 private:
  bool Brace();
  bool ClosingBrace();
  bool Character(bool in_text_line);
  bool Fail(size_t index, std::string message);

  std::u32string_view chars_;
  size_t i_ = 0;
  TextLineResult result_;
};

TextLineResult Converter::Line() {
  // Only a pair at the very start is shortened. Later ones, as in "a@@b", are stored as written.
  if (chars_.substr(0, 2) == U"@@") {
    result_.bytes += '@';
    i_ = 2;
  }
  while (i_ < chars_.size()) {
    const char32_t c = chars_[i_];
    const bool ok = c == '{' ? Brace() : c == '}' ? ClosingBrace() : Character(true);
    if (!ok) return result_;
  }
  result_.ok = true;
  return result_;
}

TextLineResult Converter::Value() {
  while (i_ < chars_.size()) {
    if (!Character(false)) return result_;
  }
  result_.ok = true;
  return result_;
}

bool Converter::Brace() {
  // Tested before the search for a closing brace, so "{{b}}" gives the text "{b}" and not a tag.
  if (i_ + 1 < chars_.size() && chars_[i_ + 1] == '{') {
    result_.bytes += '{';
    i_ += 2;
    return true;
  }
  const size_t close = chars_.find('}', i_ + 1);
  if (close == std::u32string_view::npos) return Fail(i_, "unclosed { (write {{ for a literal brace)");
  const std::u32string_view name = chars_.substr(i_ + 1, close - i_ - 1);
  if (name.empty()) {
    // "{}" stands for nothing: a line of it alone is an empty line where an empty source line
    // would be skipped (in the header).
  } else if (const auto code = TagCode(name)) {
    result_.bytes += static_cast<char>(*code);
  } else if (const auto byte = HexEscape(name)) {
    // The escape can write other control bytes, but this one would cut the stored line short at
    // that point.
    if (*byte == kCarriageReturn) return Fail(i_, "{x0D} cannot be stored: a carriage return ends a line");
    result_.bytes += static_cast<char>(*byte);
  } else {
    std::string quoted;
    // The cut keeps a forgotten closing brace, matched by one far along the line, from filling the
    // message.
    for (const char32_t c : name.substr(0, kLongestQuotedMarkup)) quoted += EncodeUtf8(c);
    if (name.size() > kLongestQuotedMarkup) quoted += "...";
    return Fail(i_, "unknown markup {" + quoted + "}");
  }
  // Moved only on success; the faults above point at the opening brace.
  i_ = close + 1;
  return true;
}

bool Converter::ClosingBrace() {
  if (i_ + 1 < chars_.size() && chars_[i_ + 1] == '}') {
    result_.bytes += '}';
    i_ += 2;
    return true;
  }
  return Fail(i_, "lone } (write }} for a literal brace)");
}

bool Converter::Character(bool in_text_line) {
  const char32_t c = chars_[i_];
  if (c == '\t' && in_text_line) {
    result_.bytes += '\t';
    ++i_;
    return true;
  }
  if (c == '\r') return Fail(i_, "a carriage return cannot be inside a line");
  // Raw control characters are refused, 7Fh included. The {xHH} hint is given for text lines
  // alone, as a directive has no markup to write it with.
  if (c < 0x20 || c == 0x7F) {
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (!in_text_line) return Fail(i_, std::string("control character ") + code + " in a directive");
    const std::string hex = HexByte(static_cast<uint8_t>(c));
    return Fail(i_, std::string("control character ") + code + " (write {x" + hex + "} for that byte)");
  }
  const auto byte = Cp437FromCodePoint(c);
  if (!byte) return Fail(i_, "character " + Quoted(c) + " has no code page 437 form");
  // ASCII maps to itself, so the check is for other characters whose byte may be a code: "♥" is
  // 03h and would switch underline on. In a directive value it is stored as 03h without complaint.
  if (in_text_line && c >= 0x80) {
    const std::string hex = HexByte(*byte);
    if (*byte == kCarriageReturn) {
      return Fail(i_, Quoted(c) + " is byte 0Dh, which ends a line: it cannot be stored");
    }
    // The start of the line is judged by the bytes made so far, not by the index. After "{}"
    // nothing is stored yet, so "←", byte 1Bh, is still refused there. Writing {x1B} goes through
    // Brace and passes.
    if (const auto meaning = SpecialMeaning(*byte, result_.bytes.empty())) {
      return Fail(i_, Quoted(c) + " is byte " + hex + "h, which the reader takes as " + *meaning +
                          "; write {x" + hex + "} if you mean it");
    }
  }
  result_.bytes += static_cast<char>(*byte);
  ++i_;
  return true;
}

// Columns count characters from 1, not bytes: index 0 is column 1. The bytes converted before the
// fault stay in the result, so `ok` has to be looked at first. The constant false lets a caller
// return the call itself.
bool Converter::Fail(size_t index, std::string message) {
  result_.ok = false;
  result_.column = static_cast<int>(index) + 1;
  result_.message = std::move(message);
  return false;
}

}  // namespace

TextLineResult ConvertTextLine(std::u32string_view chars) { return Converter(chars).Line(); }

TextValueResult ConvertTextValue(std::u32string_view chars) { return Converter(chars).Value(); }

}  // namespace quire
