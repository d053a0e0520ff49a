#include "search/folded_lines.h"

#include <algorithm>
#include <cstring>

#include "text/strings.h"

#include "console/keyboard.h"

namespace quire {
namespace {

// Room for one line: its characters and its carriage return; and behind the last line, the
// bytes that an expansion copies beyond its length.
constexpr size_t kLineRoom = kMaxPlainLength + 1;
constexpr size_t kCopySlack = 8;
// A character that stands in the book more often than once in this many lines is too common for
// the line-by-line search to save anything: runs are then searched whole.
constexpr size_t kLinesPerRareCharacter = 8;

}  // namespace

FoldedLines::FoldedLines(const LineDecoder& decoder)
    : decoder_(decoder), packed_table_(MakeTable(true)), plain_table_(MakeTable(false)) {}

// Every byte expands to a fixed string, so the walk over a line is one table look-up and one
// 8-byte copy per byte, with no branch on what the byte is.
FoldedLines::ExpansionTable FoldedLines::MakeTable(bool phrases) {
  ExpansionTable table;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    Expansion& e = table[static_cast<size_t>(b)];
    const std::string_view text = PlainExpansion(byte, phrases, false);
    for (size_t i = 0; i < text.size(); ++i) e.chars[i] = static_cast<char>(UpperKey(static_cast<uint8_t>(text[i])));
    e.length = static_cast<uint8_t>(text.size());
  }
  return table;
}

void FoldedLines::Build(uint16_t first, uint16_t last) {
  BuildUpTo(decoder_.book().image().LineCount());
  const size_t line_count = line_starts_.size() - 1;
  const size_t from = std::clamp<size_t>(first, 1, line_count + 1);
  const size_t to = std::clamp<size_t>(static_cast<size_t>(last) + 1, from, line_count + 1);
  run_begin_ = line_starts_[from - 1];
  run_ = std::string_view(text_).substr(run_begin_, line_starts_[to - 1] - run_begin_);
}

bool FoldedLines::Complete() const { return started_ && BuiltLines() >= decoder_.book().image().LineCount(); }

void FoldedLines::Start() {
  started_ = true;
  text_.assign(static_cast<size_t>(decoder_.book().image().LineCount()) * kLineRoom + kCopySlack, '\0');
  length_ = 0;
  build_state_ = DecoderState{};
}

// The lines in reading order, from where the last step stopped.
void FoldedLines::BuildUpTo(uint16_t last) {
  if (Complete()) return;
  if (!started_) Start();
  const Book& book = decoder_.book();
  last = std::min(last, book.LineCount());
  for (size_t line = BuiltLines() + 1u; line <= last; ++line) {
    AppendLine(static_cast<uint16_t>(line), book.Line(static_cast<uint16_t>(line)));
    text_[length_++] = static_cast<char>(kCarriageReturn);
    line_starts_.push_back(length_);
  }
  if (Complete()) Finish();
}

void FoldedLines::Finish() {
  text_.resize(length_);
  for (const char c : text_) ++counts_[static_cast<uint8_t>(c)];
}

char FoldedLines::RarestOf(std::string_view pattern) {
  BuildUpTo(decoder_.book().image().LineCount());
  char rarest = pattern.empty() ? '\r' : pattern.front();
  for (const char c : pattern) {
    if (counts_[static_cast<uint8_t>(c)] < counts_[static_cast<uint8_t>(rarest)]) rarest = c;
  }
  return rarest;
}

int FoldedLines::FindInRun(std::string_view pattern, char rarest) const {
  const auto* first = static_cast<const char*>(std::memchr(run_.data(), rarest, run_.size()));
  if (first == nullptr) return 0;
  const size_t lines = line_starts_.size() - 1;
  if (counts_[static_cast<uint8_t>(rarest)] * kLinesPerRareCharacter > lines) return PosOf(pattern, run_);
  for (size_t at = static_cast<size_t>(first - run_.data()); at < run_.size();) {
    const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), run_begin_ + at);
    const size_t line_begin = *(next - 1) - run_begin_;
    const size_t line_end = *next - run_begin_;
    const int in_line = PosOf(pattern, run_.substr(line_begin, line_end - line_begin));
    if (in_line > 0) return in_line + static_cast<int>(line_begin);
    const void* found = std::memchr(run_.data() + line_end, rarest, run_.size() - line_end);
    if (found == nullptr) return 0;
    at = static_cast<size_t>(static_cast<const char*>(found) - run_.data());
  }
  return 0;
}

void FoldedLines::AppendLine(uint16_t line, const LineBytes& bytes) {
  std::span<const uint8_t> rest = bytes.Rest();
  if (!rest.empty() && (rest[0] == kEsc || rest[0] == 0x00)) {
    AppendCells(line);
    return;
  }
  const bool packed = decoder_.Packed();
  const bool marked = packed && !rest.empty() && rest[0] == kPackedLineMark;
  if (marked) rest = rest.subspan(1);
  AppendPlain(rest, packed && !marked ? packed_table_ : plain_table_);
}

// A line without its carriage return ends with its chunk.
void FoldedLines::AppendPlain(std::span<const uint8_t> bytes, const ExpansionTable& table) {
  char* const line_start = text_.data() + length_;
  char* const limit = line_start + kMaxPlainLength;
  char* out = line_start;
  for (const uint8_t b : bytes) {
    if (b == kCarriageReturn) break;
    std::memcpy(out, table[b].chars.data(), 8);
    out += table[b].length;
    if (out >= limit) break;
  }
  length_ += static_cast<size_t>(std::min(out, limit) - line_start);
}

// Stored screen images and numeric lines are rare; the decoder builds their text.
void FoldedLines::AppendCells(uint16_t line) {
  const PlainLine plain = decoder_.BuildPlainLine(line, false, build_state_);
  build_state_ = plain.state;
  for (const char c : plain.text) text_[length_++] = static_cast<char>(UpperKey(static_cast<uint8_t>(c)));
}

FoldedLines::Place FoldedLines::PlaceOf(size_t offset) const {
  const size_t at = run_begin_ + offset;
  const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
  const auto line = static_cast<uint16_t>(next - line_starts_.begin());
  return {line, static_cast<int>(at - line_starts_[line - 1]) + 1};
}

}  // namespace quire
