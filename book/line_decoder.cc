#include "book/line_decoder.h"

#include <algorithm>
#include <array>

#include "book/phrase_table.h"
#include "book/program_marker.h"

namespace quire {
namespace {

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
uint8_t LineDecoder::ReadNumber(const LineBytes& line, size_t& position, DecoderState& state) {
  position += 2;
  uint64_t value = 0;
  bool too_large = false;
  for (uint8_t b = line[position]; IsDigit(b); b = line[++position]) {
    if (too_large) continue;
    value = value * 10 + static_cast<uint64_t>(b - '0');
    too_large = value > kMaxNumberValue;
  }
  state.FromNumber = true;
  return too_large ? 0 : static_cast<uint8_t>(value % 256);
}

bool LineDecoder::DecodeCell(const LineBytes& line, size_t& position, LineKind kind, uint8_t text_attr,
                             DecoderState& state) {
  state.FromNumber = false;
  if (kind == LineKind::EscLine) return DecodeEscCell(line, position, state);
  return DecodeNulCell(line, position, text_attr, state);
}

namespace {

// Both bytes are read only when the first is 00h, so the check never looks past a carriage return.
bool AtNumber(const LineBytes& line, size_t position) { return line[position] == 0x00 && line[position + 1] == 0x00; }

}  // namespace

bool LineDecoder::DecodeEscCell(const LineBytes& line, size_t& position, DecoderState& state) {
  const bool has_esc = line[position] == kEsc;
  if (has_esc) ++position;
  if (line[position] == kCarriageReturn) return false;
  if (AtNumber(line, position)) {
    state.CellAttr = ReadNumber(line, position, state);
    state.LastAttr = state.CellAttr;
  } else if (has_esc) {
    state.CellAttr = line[position++];
    state.LastAttr = state.CellAttr;
  } else {
    state.CellAttr = state.LastAttr;
  }
  if (line[position] == kCarriageReturn) return false;
  DecodeCellChar(line, position, state);
  return true;
}

// A lone 00h is passed over; a character 00h, 09h or 0Dh is written as a number.
bool LineDecoder::DecodeNulCell(const LineBytes& line, size_t& position, uint8_t text_attr,
                                DecoderState& state) {
  if (line[position] == 0x00 && line[position + 1] != 0x00) ++position;
  if (line[position] == kCarriageReturn) return false;
  DecodeCellChar(line, position, state);
  state.CellAttr = text_attr;
  return true;
}

void LineDecoder::DecodeCellChar(const LineBytes& line, size_t& position, DecoderState& state) {
  state.CellChar = AtNumber(line, position) ? ReadNumber(line, position, state) : line[position++];
}

bool LineDecoder::ApplyRepeatTab(DecoderState& state) {
  const bool repeat_tab = state.CellChar == kTab && !state.FromNumber;
  if (!repeat_tab) state.PrevChar = state.CellChar;
  state.FromNumber = false;
  return repeat_tab;
}

ScreenStartResult LineDecoder::ScreenStart(uint16_t line) const {
  ScreenStartResult start;
  start.bytes = book_.Line(line);
  start.marked = Packed() && start.bytes[0] == kPackedLineMark;
  if (start.marked) ++start.position;
  start.kind = KindOf(start.bytes[start.position]);
  if (start.kind == LineKind::PlainLine) {
    const size_t first = start.position;
    start.position = SkipHiddenPrefix(start.bytes, start.position, !start.marked && Packed());
    for (size_t i = first; i < start.position; ++i) {
      start.hidden_text += static_cast<int>(PlainExpansion(start.bytes[i], !start.marked && Packed(), false).size());
    }
    start.start_column = book_.image().MarginWidth();
  }
  return start;
}

// The screen hides the leading characters that HiddenPrefixLength counts on the line's plain
// text: the screen-only mark or a program marker. No phrase begins with "-" or "[", so a line
// whose first byte is neither hides nothing. A phrase that reaches past the prefix is hidden
// whole.
size_t LineDecoder::SkipHiddenPrefix(const LineBytes& line, size_t position, bool phrases) const {
  if (line[position] != '-' && line[position] != '[') return position;
  const size_t hidden = HiddenPrefixLength(PlainTextFrom(line, position, true));
  for (size_t shown = 0; shown < hidden && line[position] != kCarriageReturn; ++position) {
    shown += PlainExpansion(line[position], phrases, true).size();
  }
  return position;
}

PlainLine LineDecoder::BuildPlainLine(uint16_t line, bool keep_markup, const DecoderState& from) const {
  PlainLine plain{.text = {}, .kind = LineKind::PlainLine, .state = from};
  if (line == 0 || line > book_.LineCount()) return plain;
  const LineBytes bytes = book_.Line(line);
  plain.kind = KindOf(bytes[0]);
  plain.text = plain.kind == LineKind::PlainLine ? PlainText(bytes, keep_markup)
                                                 : CellText(bytes, plain.kind, plain.state);
  return plain;
}

std::string LineDecoder::PlainText(const LineBytes& line, bool keep_markup) const {
  size_t position = 0;
  const bool marked = Packed() && line[position] == kPackedLineMark;
  if (marked) ++position;
  return PlainTextFrom(line, position, keep_markup);
}

// The text from `position`, which lies past a PackedLineMark if the line has one.
std::string LineDecoder::PlainTextFrom(const LineBytes& line, size_t position, bool keep_markup) const {
  const bool phrases = Packed() && line[0] != kPackedLineMark;
  std::string text;
  for (uint8_t b = line[position]; b != kCarriageReturn && text.size() < kMaxPlainLength; b = line[++position]) {
    AppendCut(text, PlainExpansion(b, phrases, keep_markup));
  }
  return text;
}

// The whole line is decoded even past the length limit, since the decoder state carries on to
// the next line.
std::string LineDecoder::CellText(const LineBytes& line, LineKind kind, DecoderState& state) {
  std::string text;
  size_t position = 0;
  while (line[position] != kCarriageReturn) {
    // Attributes have no place in plain text; the NulLine attribute is irrelevant here.
    if (!DecodeCell(line, position, kind, 0, state)) break;
    if (ApplyRepeatTab(state)) {
      AppendCut(text, Printable(state.PrevChar), 8);
    } else {
      AppendCut(text, Printable(state.CellChar));
    }
  }
  return text;
}

}  // namespace quire
