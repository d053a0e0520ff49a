#include "book/line_decoder.h"

#include <algorithm>

#include "book/phrase_table.h"

namespace quire {
namespace {

constexpr size_t kMaxPlainLength = 255;
// A digit run worth more than this stands for 0.
constexpr uint64_t kMaxNumberValue = 2147483647;

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

LineKind KindOf(uint8_t first) {
  if (first == kEsc) return LineKind::EscLine;
  if (first == 0x00) return LineKind::NulLine;
  return LineKind::PlainLine;
}

// Appends up to the 255-character limit of a plain line; the rest is dropped.
void AppendCut(std::string& text, std::string_view more) {
  const size_t room = kMaxPlainLength - std::min(text.size(), kMaxPlainLength);
  text.append(more.substr(0, room));
}

void AppendCut(std::string& text, uint8_t c, size_t count = 1) {
  const size_t room = kMaxPlainLength - std::min(text.size(), kMaxPlainLength);
  text.append(std::min(count, room), static_cast<char>(c));
}

}  // namespace

// The value stops growing once it passes the limit, so a long run of digits cannot overflow;
// every digit is still passed over.
uint8_t LineDecoder::ReadNumber(size_t& position) {
  position += 2;
  uint64_t value = 0;
  bool too_large = false;
  for (uint8_t b = ByteAt(position); IsDigit(b); b = ByteAt(++position)) {
    if (too_large) continue;
    value = value * 10 + static_cast<uint64_t>(b - '0');
    too_large = value > kMaxNumberValue;
  }
  FromNumber = true;
  return too_large ? 0 : static_cast<uint8_t>(value % 256);
}

bool LineDecoder::DecodeCell(size_t& position, LineKind kind, uint8_t text_attr) {
  FromNumber = false;
  if (kind == LineKind::EscLine) return DecodeEscCell(position);
  return DecodeNulCell(position, text_attr);
}

// Both bytes are read only when the first is 00h, so the check never looks past a carriage return.
bool LineDecoder::AtNumber(size_t position) const {
  return ByteAt(position) == 0x00 && ByteAt(position + 1) == 0x00;
}

bool LineDecoder::DecodeEscCell(size_t& position) {
  const bool has_esc = ByteAt(position) == kEsc;
  if (has_esc) ++position;
  if (ByteAt(position) == kCarriageReturn) return false;
  if (AtNumber(position)) {
    CellAttr = ReadNumber(position);
    LastAttr = CellAttr;
  } else if (has_esc) {
    CellAttr = ByteAt(position++);
    LastAttr = CellAttr;
  } else {
    CellAttr = LastAttr;
  }
  if (ByteAt(position) == kCarriageReturn) return false;
  DecodeCellChar(position);
  return true;
}

// A lone 00h is passed over; a character 00h, 09h or 0Dh is written as a number.
bool LineDecoder::DecodeNulCell(size_t& position, uint8_t text_attr) {
  if (ByteAt(position) == 0x00 && ByteAt(position + 1) != 0x00) ++position;
  if (ByteAt(position) == kCarriageReturn) return false;
  DecodeCellChar(position);
  CellAttr = text_attr;
  return true;
}

void LineDecoder::DecodeCellChar(size_t& position) {
  CellChar = AtNumber(position) ? ReadNumber(position) : ByteAt(position++);
}

bool LineDecoder::ApplyRepeatTab() {
  const bool repeat_tab = CellChar == kTab && !FromNumber;
  if (!repeat_tab) PrevChar = CellChar;
  FromNumber = false;
  return repeat_tab;
}

ScreenStartResult LineDecoder::ScreenStart(uint16_t line) {
  ScreenStartResult start;
  start.position = book_.LocateLine(line).offset;
  start.marked = Packed() && ByteAt(start.position) == kPackedLineMark;
  if (start.marked) ++start.position;
  start.kind = KindOf(ByteAt(start.position));
  last_line_kind_ = start.kind;
  if (start.kind == LineKind::PlainLine) {
    start.position = SkipHiddenPrefix(start.position);
    start.start_column = book_.image().MarginWidth();
  }
  return start;
}

// The screen hides a leading "-C-" or, failing that, a leading "[X ... ]". A marker without "]"
// hides the rest of the line.
size_t LineDecoder::SkipHiddenPrefix(size_t position) const {
  if (ByteAt(position) == '-' && ByteAt(position + 1) == 'C' && ByteAt(position + 2) == '-') {
    return position + 3;
  }
  if (ByteAt(position) != '[' || ByteAt(position + 1) != 'X') return position;
  position += 2;
  for (uint8_t b = ByteAt(position); b != kCarriageReturn; b = ByteAt(position)) {
    ++position;
    if (b == ']') break;
  }
  return position;
}

SkipResult LineDecoder::SkipColumns(size_t position, LineKind kind, bool marked, int start_column,
                                    int column_offset, uint8_t text_attr) {
  SkipResult skip{position, start_column, false};
  LastAttr = text_attr;
  while (true) {
    if (ByteAt(skip.position) == kCarriageReturn) {
      skip.ended = true;
      break;
    }
    if (skip.column > column_offset) break;
    if (kind == LineKind::PlainLine) {
      skip.column += PlainWidth(ByteAt(skip.position++), marked);
    } else if (!DecodeCell(skip.position, kind, text_attr)) {
      skip.ended = true;
      break;
    } else {
      skip.column += ApplyRepeatTab() ? 8 : 1;
    }
  }
  return skip;
}

// Columns a plain-line byte takes on the screen.
int LineDecoder::PlainWidth(uint8_t b, bool marked) const {
  if (b == kTab) return 8;
  if (Packed() && !marked && IsPhraseCode(b)) return static_cast<int>(PhraseFor(b).size());
  if (IsMarkupCode(b) || b == kTilde) return 0;
  return 1;
}

std::string LineDecoder::BuildPlainLine(uint16_t line, bool keep_markup) {
  if (line == 0 || line > book_.LineCount()) return {};
  size_t position = book_.LocateLine(line).offset;
  const LineKind kind = KindOf(ByteAt(position));
  last_line_kind_ = kind;
  if (kind == LineKind::PlainLine) return PlainText(position, keep_markup);
  return CellText(position, kind);
}

std::string LineDecoder::PlainText(size_t position, bool keep_markup) const {
  const bool marked = Packed() && ByteAt(position) == kPackedLineMark;
  if (marked) ++position;
  const bool phrases = Packed() && !marked;
  std::string text;
  for (uint8_t b = ByteAt(position); b != kCarriageReturn && text.size() < kMaxPlainLength;
       b = ByteAt(++position)) {
    if (b == kTab) {
      AppendCut(text, ' ', 8);
    } else if (phrases && IsPhraseCode(b)) {
      AppendCut(text, PhraseFor(b));
    } else if (keep_markup || !IsMarkupCode(b)) {
      AppendCut(text, b);
    }
  }
  return text;
}

// The whole line is decoded even past the length limit, since the decoder state carries on to
// the next line.
std::string LineDecoder::CellText(size_t position, LineKind kind) {
  std::string text;
  while (ByteAt(position) != kCarriageReturn) {
    // Attributes have no place in plain text; the NulLine attribute is irrelevant here.
    if (!DecodeCell(position, kind, 0)) break;
    if (ApplyRepeatTab()) {
      AppendCut(text, Printable(PrevChar), 8);
    } else {
      AppendCut(text, Printable(CellChar));
    }
  }
  return text;
}

}  // namespace quire
