#include "search/folded_lines.h"

#include <algorithm>
#include <cstring>

#include "book/phrase_table.h"
#include "console/keyboard.h"

namespace quire {
namespace {

constexpr size_t kMaxPlainLength = 255;
// Room for one line: its characters and its carriage return; and behind the last line, the
// bytes that an expansion copies beyond its length.
constexpr size_t kLineRoom = kMaxPlainLength + 1;
constexpr size_t kCopySlack = 8;
// Lines are left out only for a character that few bytes give; a common one is in nearly every
// line, and looking for it first would only add to the work.
constexpr size_t kMostGivers = 12;
// When more than one line in this many holds such a byte, finding them costs more than it saves.
constexpr size_t kMostCandidates = 4;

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
      for (size_t i = 0; i < phrase.size(); ++i) {
        e.chars[i] = static_cast<char>(UpperKey(static_cast<uint8_t>(phrase[i])));
      }
      e.length = static_cast<uint8_t>(phrase.size());
    } else {
      e.chars[0] = static_cast<char>(UpperKey(byte));
      e.length = 1;
    }
  }
  return table;
}

std::vector<uint8_t> FoldedLines::Givers(char c) const {
  auto gives = [c](const Expansion& e) {
    const auto end = e.chars.begin() + e.length;
    return std::find(e.chars.begin(), end, c) != end;
  };
  std::vector<uint8_t> givers;
  for (size_t b = 0; b < 256; ++b) {
    if (gives(packed_table_[b]) || gives(plain_table_[b])) givers.push_back(static_cast<uint8_t>(b));
  }
  return givers;
}

void FoldedLines::SetPattern(std::string_view pattern) {
  givers_.clear();
  filtered_ = false;
  for (const char c : pattern) {
    std::vector<uint8_t> givers = Givers(c);
    if (givers.size() > kMostGivers || (filtered_ && givers.size() >= givers_.size())) continue;
    givers_ = std::move(givers);
    filtered_ = true;
  }
}

void FoldedLines::Build(uint16_t first, uint16_t last) {
  const size_t count = last >= first ? static_cast<size_t>(last - first + 1) : 0;
  if (text_.size() < count * kLineRoom + kCopySlack) text_.resize(count * kLineRoom + kCopySlack);
  length_ = 0;
  first_ = first;
  packed_ = decoder_.Packed();
  line_count_ = decoder_.book().LineCount();
  before_run_ = DecoderSnapshot::Take(decoder_);
  after_cell_line_.clear();
  LocateRun(first, count);
  if (filtered_) MarkCandidates();
  for (size_t i = 0; i < count; ++i) {
    AppendLine(static_cast<uint16_t>(first + i), spots_[i]);
    text_[length_++] = static_cast<char>(kCarriageReturn);
  }
}

const uint8_t* FoldedLines::Chunk(int chunk) const {
  return decoder_.book().image().Bytes().data() + kHeaderSize + static_cast<size_t>(chunk - 1) * kChunkSize;
}

// The same chunks as the book's LocateLine: the first whose last line is not below the line. For
// lines in increasing order that chunk never goes back, so the walk goes on from the last one.
// The line table is read straight from the header: this runs for every line of the book.
void FoldedLines::LocateRun(uint16_t first, size_t count) {
  const BookImage& image = decoder_.book().image();
  const uint8_t* header = image.Bytes().data();
  spots_.resize(count);
  int chunk = 1;
  uint16_t chunk_last_line = image.ChunkLimit(1);
  for (size_t i = 0; i < count; ++i) {
    const size_t line = first + i;
    while (chunk < kChunkCount && line > chunk_last_line) {
      ++chunk;
      if (chunk < kChunkCount) chunk_last_line = image.ChunkLimit(chunk);
    }
    const uint8_t* entry = header + header::kLineTable + 2 * line;
    const size_t offset = line <= kMaxLines ? (entry[0] | (entry[1] << 8)) : 0;
    spots_[i] = {chunk, std::min(offset, kChunkSize), true};
  }
}

// Only lines that hold a byte giving the pattern's rarest character can hold the pattern. The
// bytes are looked for over the stretch of each chunk that the run's lines take, not line by line.
void FoldedLines::MarkCandidates() {
  size_t begin = 0;
  while (begin < spots_.size()) {
    size_t end = begin + 1;
    while (end < spots_.size() && spots_[end].chunk == spots_[begin].chunk) ++end;
    MarkCandidatesIn(begin, end);
    begin = end;
  }
}

// spots_[begin..end) lie in one chunk. Unless they follow one another there (as every book the
// binder writes has them), all stay candidates.
void FoldedLines::MarkCandidatesIn(size_t begin, size_t end) {
  for (size_t i = begin + 1; i < end; ++i) {
    if (spots_[i].offset <= spots_[i - 1].offset) return;
  }
  const uint8_t* chunk = Chunk(spots_[begin].chunk);
  const uint8_t* chunk_end = chunk + kChunkSize;
  const uint8_t* from = chunk + spots_[begin].offset;
  const uint8_t* last_line = chunk + spots_[end - 1].offset;
  const void* cr = std::memchr(last_line, kCarriageReturn, static_cast<size_t>(chunk_end - last_line));
  const uint8_t* to = cr ? static_cast<const uint8_t*>(cr) : chunk_end;
  for (size_t i = begin; i < end; ++i) spots_[i].candidate = false;
  auto line_of = [&](const uint8_t* p) {
    size_t i = begin;
    for (size_t step = end - begin; step > 0; step /= 2) {
      while (i + step < end && chunk + spots_[i + step].offset <= p) i += step;
    }
    return i;
  };
  size_t candidates = 0;
  for (const uint8_t giver : givers_) {
    for (const uint8_t* p = from; p < to;) {
      const void* found = std::memchr(p, giver, static_cast<size_t>(to - p));
      if (found == nullptr) break;
      const size_t i = line_of(static_cast<const uint8_t*>(found));
      candidates += spots_[i].candidate ? 0 : 1;
      spots_[i].candidate = true;
      if (candidates * kMostCandidates > end - begin) return GiveUpFilter(begin, end);
      if (i + 1 == end) break;
      p = chunk + spots_[i + 1].offset;  // the rest of that line need not be looked at
    }
  }
}

// The character is common in this text after all: from here on every line is built.
void FoldedLines::GiveUpFilter(size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) spots_[i].candidate = true;
  filtered_ = false;
}

void FoldedLines::AppendLine(uint16_t line, const Spot& spot) {
  if (line == 0 || line > line_count_) return;
  const uint8_t* chunk = Chunk(spot.chunk);
  const uint8_t* begin = chunk + spot.offset;
  const uint8_t* chunk_end = chunk + kChunkSize;
  if (begin < chunk_end && (*begin == kEsc || *begin == 0x00)) {
    AppendCells(line);
    return;
  }
  if (!spot.candidate) return;  // its text cannot hold the pattern
  const bool marked = packed_ && begin < chunk_end && *begin == kPackedLineMark;
  if (marked) ++begin;
  AppendPlain(begin, chunk_end, packed_ && !marked ? packed_table_ : plain_table_);
}

// A line without its carriage return ends with its chunk.
void FoldedLines::AppendPlain(const uint8_t* begin, const uint8_t* chunk_end, const ExpansionTable& table) {
  char* const line_start = text_.data() + length_;
  char* const limit = line_start + kMaxPlainLength;
  char* out = line_start;
  for (const uint8_t* p = begin; p < chunk_end; ++p) {
    const uint8_t b = *p;
    if (b == kCarriageReturn) break;
    std::memcpy(out, table[b].chars.data(), 8);
    out += table[b].length;
    if (out >= limit) break;
  }
  length_ += static_cast<size_t>(std::min(out, limit) - line_start);
}

// Stored screen images and numeric lines are rare; the decoder builds their text.
void FoldedLines::AppendCells(uint16_t line) {
  const std::string text = decoder_.BuildPlainLine(line, false);
  for (const char c : text) text_[length_++] = static_cast<char>(UpperKey(static_cast<uint8_t>(c)));
  after_cell_line_.emplace_back(line, DecoderSnapshot::Take(decoder_));
}

FoldedLines::Place FoldedLines::PlaceOf(size_t offset) const {
  const std::string_view text = Text().substr(0, offset);
  const auto line_index = std::count(text.begin(), text.end(), static_cast<char>(kCarriageReturn));
  const size_t last_end = text.rfind(static_cast<char>(kCarriageReturn));
  const size_t line_start = last_end == std::string_view::npos ? 0 : last_end + 1;
  return {static_cast<uint16_t>(first_ + line_index), static_cast<int>(offset - line_start) + 1};
}

void FoldedLines::RestoreDecoderAfter(uint16_t line) {
  for (auto it = after_cell_line_.rbegin(); it != after_cell_line_.rend(); ++it) {
    if (it->first <= line) {
      it->second.Restore(decoder_);
      return;
    }
  }
  before_run_.Restore(decoder_);
}

}  // namespace quire
