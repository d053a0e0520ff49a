#include "search/folded_lines.h"

#include <algorithm>
#include <cstring>

#include "book/phrase_table.h"
#include "console/keyboard.h"

namespace quire {
namespace {

constexpr size_t kMaxPlainLength = 255;
// Room for one line: its characters, its carriage return, and the 8 bytes that an expansion
// always copies, whatever its length.
constexpr size_t kLineRoom = kMaxPlainLength + 1;
constexpr size_t kCopySlack = 8;

}  // namespace

DecoderSnapshot DecoderSnapshot::Take(const LineDecoder& decoder) {
  return {decoder.CellChar, decoder.CellAttr, decoder.LastAttr, decoder.PrevChar, decoder.FromNumber};
}

void DecoderSnapshot::Restore(LineDecoder& decoder) const {
  decoder.CellChar = cell_char;
  decoder.CellAttr = cell_attr;
  decoder.LastAttr = last_attr;
  decoder.PrevChar = prev_char;
  decoder.FromNumber = from_number;
}

FoldedLines::FoldedLines(LineDecoder& decoder)
    : decoder_(decoder), packed_table_(MakeTable(true)), plain_table_(MakeTable(false)) {}

// Every byte expands to a fixed string, so the walk over a line is one table look-up and one
// 8-byte copy per byte, with no branch on what the byte is.
FoldedLines::ExpansionTable FoldedLines::MakeTable(bool phrases) {
  ExpansionTable table;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    Expansion& e = table[static_cast<size_t>(b)];
    if (byte == kTab) {
      e.chars.fill(' ');
      e.length = 8;
    } else if (IsMarkupCode(byte)) {
      e.length = 0;
    } else if (phrases && IsPhraseCode(byte)) {
      const std::string_view phrase = PhraseFor(byte);
      for (size_t i = 0; i < phrase.size(); ++i) e.chars[i] = static_cast<char>(UpperKey(static_cast<uint8_t>(phrase[i])));
      e.length = static_cast<uint8_t>(phrase.size());
    } else {
      e.chars[0] = static_cast<char>(UpperKey(byte));
      e.length = 1;
    }
  }
  return table;
}

void FoldedLines::Build(uint16_t first, uint16_t last) {
  const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;
  if (text_.size() < count * kLineRoom + kCopySlack) text_.resize(count * kLineRoom + kCopySlack);
  length_ = 0;
  first_ = first;
  starts_.clear();
  after_line_.clear();
  for (size_t i = 0; i < count; ++i) {
    starts_.push_back(length_);
    AppendLine(static_cast<uint16_t>(first + i));
    text_[length_++] = static_cast<char>(kCarriageReturn);
    after_line_.push_back(DecoderSnapshot::Take(decoder_));
  }
}

void FoldedLines::AppendLine(uint16_t line) {
  Book& book = decoder_.book();
  if (line == 0 || line > book.LineCount()) return;
  const LineLocation location = book.LocateLine(line);
  const std::span<const uint8_t> chunk =
      book.image().Bytes().subspan(kHeaderSize + static_cast<size_t>(location.chunk - 1) * kChunkSize, kChunkSize);
  const uint8_t* begin = chunk.data() + std::min<size_t>(location.offset, kChunkSize);
  const uint8_t* chunk_end = chunk.data() + kChunkSize;
  // A line without its carriage return ends with its chunk.
  const void* cr = begin < chunk_end ? std::memchr(begin, kCarriageReturn, static_cast<size_t>(chunk_end - begin)) : nullptr;
  const uint8_t* end = cr ? static_cast<const uint8_t*>(cr) : chunk_end;
  if (begin < end && (*begin == kEsc || *begin == 0x00)) {
    AppendCells(line);
    return;
  }
  const bool marked = decoder_.Packed() && begin < end && *begin == kPackedLineMark;
  if (marked) ++begin;
  AppendPlain(begin, end, decoder_.Packed() && !marked ? packed_table_ : plain_table_);
}

void FoldedLines::AppendPlain(const uint8_t* begin, const uint8_t* end, const ExpansionTable& table) {
  char* const line_start = text_.data() + length_;
  char* const limit = line_start + kMaxPlainLength;
  char* out = line_start;
  for (const uint8_t* p = begin; p < end && out < limit; ++p) {
    const Expansion& e = table[*p];
    std::memcpy(out, e.chars.data(), 8);
    out += e.length;
  }
  length_ += static_cast<size_t>(std::min(out, limit) - line_start);
}

// Stored screen images and numeric lines are rare; the decoder builds their text.
void FoldedLines::AppendCells(uint16_t line) {
  const std::string text = decoder_.BuildPlainLine(line, false);
  for (const char c : text) text_[length_++] = static_cast<char>(UpperKey(static_cast<uint8_t>(c)));
}

FoldedLines::Place FoldedLines::PlaceOf(size_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const size_t index = static_cast<size_t>(after - starts_.begin()) - 1;
  return {static_cast<uint16_t>(first_ + index), static_cast<int>(offset - starts_[index]) + 1};
}

void FoldedLines::RestoreDecoderAfter(uint16_t line) {
  const size_t index = static_cast<size_t>(line - first_);
  if (index < after_line_.size()) after_line_[index].Restore(decoder_);
}

}  // namespace quire
