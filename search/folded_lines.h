// The plain text of a run of lines as the find compares it: each line as BuildPlainLine gives it
// without markup, with "a" to "z" upper-cased, and a carriage return after it. No plain text holds
// a carriage return and no typed pattern does either, so one search over the run finds the
// leftmost place in its first line that holds the pattern, and never a place across two lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "book/line_decoder.h"

namespace quire {

// The decoder state that carries from one line to the next.
struct DecoderSnapshot {
  uint8_t cell_char = 0;
  uint8_t cell_attr = 0;
  uint8_t last_attr = 0;
  uint8_t prev_char = ' ';
  bool from_number = false;

  static DecoderSnapshot Take(const LineDecoder& decoder);
  void Restore(LineDecoder& decoder) const;
};

class FoldedLines {
 public:
  explicit FoldedLines(LineDecoder& decoder);

  // The upper-cased text that the runs will be searched for. A line that cannot hold it may then
  // be left empty: when few bytes can give one of the pattern's characters and none of them is in
  // the line, its text is not built. Where such bytes turn out to be in many lines, every line is
  // built again from then on. Until a pattern is set, every line is built.
  void SetPattern(std::string_view pattern);

  // Replaces the text with that of lines first..last (a line above LineCount is empty).
  void Build(uint16_t first, uint16_t last);
  std::string_view Text() const { return {text_.data(), length_}; }

  struct Place {
    uint16_t line = 0;
    int position = 0;  // 1-based, in the line's plain text
  };
  // Where offset (0-based, inside Text) lies.
  Place PlaceOf(size_t offset) const;

  // The run is built ahead of the search; once a line holds the pattern, the decoder state goes
  // back to what it was right after that line, as though the lines after it were never read.
  void RestoreDecoderAfter(uint16_t line);

 private:
  // What one stored byte of a plain line adds to the folded text: up to 8 characters.
  struct Expansion {
    std::array<char, 8> chars{};
    uint8_t length = 0;
  };
  using ExpansionTable = std::array<Expansion, 256>;
  static ExpansionTable MakeTable(bool phrases);
  // Which bytes give the character c, by either table.
  std::vector<uint8_t> Givers(char c) const;

  // Where a line of the run is stored.
  struct Spot {
    int chunk = 1;
    size_t offset = 0;
    bool candidate = true;  // may hold the pattern
  };
  void LocateRun(uint16_t first, size_t count);
  void MarkCandidates();
  void MarkCandidatesIn(size_t begin, size_t end);
  void GiveUpFilter(size_t begin, size_t end);
  void AppendLine(uint16_t line, const Spot& spot);
  void AppendPlain(const uint8_t* begin, const uint8_t* chunk_end, const ExpansionTable& table);
  void AppendCells(uint16_t line);
  const uint8_t* Chunk(int chunk) const;

  LineDecoder& decoder_;
  ExpansionTable packed_table_;  // bytes 127..254 are phrases
  ExpansionTable plain_table_;   // bytes 127..254 are characters
  // Whether lines are left out, and the bytes that can give the character they are left out for.
  bool filtered_ = false;
  std::vector<uint8_t> givers_;
  std::vector<char> text_;
  size_t length_ = 0;
  uint16_t first_ = 0;
  // Kept for the run being built.
  bool packed_ = false;
  uint16_t line_count_ = 0;
  std::vector<Spot> spots_;
  // Only the lines of stored cells change the decoder state: the state before the run, and after
  // each such line of it.
  DecoderSnapshot before_run_;
  std::vector<std::pair<uint16_t, DecoderSnapshot>> after_cell_line_;
};

}  // namespace quire
