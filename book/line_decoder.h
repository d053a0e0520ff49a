// What every byte of a stored line means: the three kinds of line, emphasis codes, packed
// phrases, tabs, numeric codes and the prefixes the screen hides; and the walks that turn a line
// into screen cells or into plain text. The decoder holds no state of its own: what carries from
// one cell to the next and from one line to the next is a DecoderState that each walk is given
// and gives back, so a walk over some lines can never change what another walk decodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/phrase_table.h"

namespace quire {

enum class LineKind : uint8_t { PlainLine, EscLine, NulLine };

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kTilde = 0x7E;
inline constexpr uint8_t kPackedLineMark = 0x01;
inline constexpr size_t kMaxPlainLength = 255;

// Emphasis codes of plain lines: 3, 6 and 16 switch it on, 4, 5 and 17 off.
inline bool IsEmphasisOn(uint8_t b) { return b == 3 || b == 6 || b == 16; }
inline bool IsEmphasisOff(uint8_t b) { return b == 4 || b == 5 || b == 17; }
inline bool IsMarkupCode(uint8_t b) { return IsEmphasisOn(b) || IsEmphasisOff(b); }

// c, or a blank when c is below 20h.
inline uint8_t Printable(uint8_t c) { return c < 0x20 ? ' ' : c; }

namespace detail {
// Every byte as a one-character string, and a tab's eight blanks.
inline constexpr std::array<char, 256> kEveryByte = [] {
  std::array<char, 256> bytes{};
  for (int b = 0; b < 256; ++b) bytes[static_cast<size_t>(b)] = static_cast<char>(b);
  return bytes;
}();
inline constexpr std::string_view kTabBlanks = "        ";
}  // namespace detail

// What one stored byte of a plain line is in the line's plain text: a tab eight blanks, a phrase
// code (where `phrases` apply: a packed book, an unmarked line) its phrase, an emphasis code
// nothing (itself with `keep_markup`), any other byte itself. The one rule the plain text, the
// find's folded text and the layout of a row all read.
inline std::string_view PlainExpansion(uint8_t b, bool phrases, bool keep_markup) {
  if (b == kTab) return detail::kTabBlanks;
  if (phrases && IsPhraseCode(b)) return PhraseFor(b);
  if (!keep_markup && IsMarkupCode(b)) return {};
  return std::string_view(&detail::kEveryByte[b], 1);
}

// What the decoder carries from cell to cell and from line to line, as one value.
struct DecoderState {
  uint8_t CellChar = 0;
  uint8_t CellAttr = 0;
  uint8_t LastAttr = 0;
  uint8_t PrevChar = ' ';
  bool FromNumber = false;
  bool operator==(const DecoderState&) const = default;
};

// One line as plain text, with the kind of line it is and the state the decoding left: what the
// next line of the same walk starts from.
struct PlainLine {
  std::string text;
  LineKind kind = LineKind::PlainLine;
  DecoderState state;
};

struct ScreenStartResult {
  LineBytes bytes;      // the line's bytes; positions count from its first byte
  size_t position = 0;  // first byte the screen shows
  LineKind kind = LineKind::PlainLine;
  bool marked = false;   // the line began with the PackedLineMark
  int start_column = 0;  // MarginWidth for a plain line, 0 otherwise
  int hidden_text = 0;   // characters of the plain text before `position`: a hidden prefix
};

class LineDecoder {
 public:
  explicit LineDecoder(const Book& book) : book_(book) {}

  const Book& book() const { return book_; }

  // Moves past the two 00h bytes and the digits; sets FromNumber.
  static uint8_t ReadNumber(const LineBytes& line, size_t& position, DecoderState& state);
  // One cell of an EscLine or NulLine. Returns false when the line ended before a character was
  // produced (the position is then left on the carriage return). text_attr is what a NulLine's
  // characters take.
  static bool DecodeCell(const LineBytes& line, size_t& position, LineKind kind, uint8_t text_attr,
                         DecoderState& state);
  // The rule applied after every decoded cell: true when the cell is a RepeatTab (a 09h not given
  // as a number); otherwise PrevChar takes the cell's character. Clears FromNumber.
  static bool ApplyRepeatTab(DecoderState& state);

  // For 1 <= line <= LineCount.
  ScreenStartResult ScreenStart(uint16_t line) const;
  // The line as plain text of at most 255 characters, decoded from state `from`; empty above
  // LineCount.
  PlainLine BuildPlainLine(uint16_t line, bool keep_markup, const DecoderState& from = {}) const;

  // Whether bytes 127..254 of an unmarked plain line are phrase codes.
  bool Packed() const { return book_.image().PackedTextFlag() != 0; }

 private:
  static bool DecodeEscCell(const LineBytes& line, size_t& position, DecoderState& state);
  static bool DecodeNulCell(const LineBytes& line, size_t& position, uint8_t text_attr, DecoderState& state);
  static void DecodeCellChar(const LineBytes& line, size_t& position, DecoderState& state);
  size_t SkipHiddenPrefix(const LineBytes& line, size_t position, bool phrases) const;
  std::string PlainText(const LineBytes& line, bool keep_markup) const;
  std::string PlainTextFrom(const LineBytes& line, size_t position, bool keep_markup) const;
  static std::string CellText(const LineBytes& line, LineKind kind, DecoderState& state);

  const Book& book_;
};

}  // namespace quire
