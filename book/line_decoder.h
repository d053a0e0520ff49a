// What every byte of a stored line means: the three kinds of line, emphasis codes, packed
// phrases, tabs, numeric codes and the prefixes the screen hides; and the walks that turn a line
// into screen cells or into plain text. The decoder's state carries from one line to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "book/book.h"

namespace quire {

enum class LineKind : uint8_t { PlainLine, EscLine, NulLine };

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kTilde = 0x7E;
inline constexpr uint8_t kPackedLineMark = 0x01;

// Emphasis codes of plain lines: 3, 6 and 16 switch it on, 4, 5 and 17 off.
inline bool IsEmphasisOn(uint8_t b) { return b == 3 || b == 6 || b == 16; }
inline bool IsEmphasisOff(uint8_t b) { return b == 4 || b == 5 || b == 17; }
inline bool IsMarkupCode(uint8_t b) { return IsEmphasisOn(b) || IsEmphasisOff(b); }

// c, or a blank when c is below 20h.
inline uint8_t Printable(uint8_t c) { return c < 0x20 ? ' ' : c; }

// What the decoder carries from cell to cell and from line to line, as one value.
struct DecoderState {
  uint8_t CellChar = 0;
  uint8_t CellAttr = 0;
  uint8_t LastAttr = 0;
  uint8_t PrevChar = ' ';
  bool FromNumber = false;
  bool operator==(const DecoderState&) const = default;
};

struct ScreenStartResult {
  size_t position = 0;  // first byte the screen shows, in the current chunk
  LineKind kind = LineKind::PlainLine;
  bool marked = false;   // the line began with the PackedLineMark
  int start_column = 0;  // MarginWidth for a plain line, 0 otherwise
};

struct SkipResult {
  size_t position = 0;
  int column = 0;     // the column count reached
  bool ended = false;  // the line ended during the walk
};

class LineDecoder {
 public:
  explicit LineDecoder(Book& book) : book_(book) {}

  Book& book() { return book_; }
  uint8_t ByteAt(size_t position) const { return book_.ByteAt(position); }

  // Moves past the two 00h bytes and the digits; sets FromNumber.
  uint8_t ReadNumber(size_t& position);
  // One cell of an EscLine or NulLine. Returns false when the line ended before a character was
  // produced (the position is then left on the carriage return). text_attr is what a NulLine's
  // characters take.
  bool DecodeCell(size_t& position, LineKind kind, uint8_t text_attr);
  // The rule applied after every decoded cell: true when the cell is a RepeatTab (a 09h not given
  // as a number); otherwise PrevChar takes the cell's character. Clears FromNumber.
  bool ApplyRepeatTab();

  // For 1 <= line <= LineCount.
  ScreenStartResult ScreenStart(uint16_t line);
  // Walks past the columns panned off to the left (column_offset >= 1), leaving the decoder state
  // as if they had been drawn.
  SkipResult SkipColumns(size_t position, LineKind kind, bool marked, int start_column,
                         int column_offset, uint8_t text_attr);
  // The line as plain text of at most 255 characters; empty above LineCount.
  std::string BuildPlainLine(uint16_t line, bool keep_markup);

  LineKind LastLineKind() const { return last_line_kind_; }
  void ClearLineKind() { last_line_kind_ = LineKind::PlainLine; }

  // Whether bytes 127..254 of an unmarked plain line are phrase codes.
  bool Packed() const { return book_.image().PackedTextFlag() != 0; }

  DecoderState State() const { return {CellChar, CellAttr, LastAttr, PrevChar, FromNumber}; }
  void Restore(const DecoderState& state) {
    CellChar = state.CellChar;
    CellAttr = state.CellAttr;
    LastAttr = state.LastAttr;
    PrevChar = state.PrevChar;
    FromNumber = state.FromNumber;
  }

  // Decoder state.
  uint8_t CellChar = 0;
  uint8_t CellAttr = 0;
  uint8_t LastAttr = 0;
  uint8_t PrevChar = ' ';
  bool FromNumber = false;

 private:
  bool AtNumber(size_t position) const;
  bool DecodeEscCell(size_t& position);
  bool DecodeNulCell(size_t& position, uint8_t text_attr);
  void DecodeCellChar(size_t& position);
  size_t SkipHiddenPrefix(size_t position) const;
  int PlainWidth(uint8_t b, bool marked) const;
  std::string PlainText(size_t position, bool keep_markup) const;
  std::string CellText(size_t position, LineKind kind);

  Book& book_;
  LineKind last_line_kind_ = LineKind::PlainLine;
};

// Puts the decoder state back, when it goes out of scope, as it was when it was made: for walks
// over lines (the find's) that must not change what the screen draws next.
class KeepDecoderState {
 public:
  explicit KeepDecoderState(LineDecoder& decoder) : decoder_(decoder), saved_(decoder.State()) {}
  ~KeepDecoderState() { decoder_.Restore(saved_); }
  KeepDecoderState(const KeepDecoderState&) = delete;
  KeepDecoderState& operator=(const KeepDecoderState&) = delete;

 private:
  LineDecoder& decoder_;
  const DecoderState saved_;
};

}  // namespace quire
