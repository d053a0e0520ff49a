// The plain text of the book as the find compares it: each line as BuildPlainLine gives it
// without markup, with "a" to "z" upper-cased, and a carriage return after it. No plain text holds
// a carriage return and no typed pattern does either, so one search over a run of lines finds the
// leftmost place in the first line that holds the pattern, and never a place across two lines.
//
// The book never changes while the reader runs, so its folded text is built once, at the first
// find, and every scan after that only searches it. The build can go in steps (BuildUpTo), so
// that a book whose lines are slow to decode can show progress and be stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/line_decoder.h"

namespace quire {

class FoldedLines {
 public:
  explicit FoldedLines(const LineDecoder& decoder);

  // Makes lines first..last (up to LineCount) the current run, building what is not built yet.
  void Build(uint16_t first, uint16_t last);
  // Builds the text of the lines up to `line` that are not built yet.
  void BuildUpTo(uint16_t line);
  bool Complete() const;
  uint16_t BuiltLines() const { return static_cast<uint16_t>(line_starts_.size() - 1); }
  std::string_view Text() const { return run_; }

  struct Place {
    uint16_t line = 0;
    int position = 0;  // 1-based, in the line's plain text
  };
  // Where offset (0-based, inside Text) lies.
  Place PlaceOf(size_t offset) const;

  // The character of the pattern that the book holds least often.
  char RarestOf(std::string_view pattern);
  // The leftmost place (1-based, in Text) of the pattern in the current run, or 0: what PosOf
  // over the whole run gives. Only a line that holds `rarest`, one of the pattern's characters,
  // can hold the pattern, and a byte scan for one character is much quicker than the search; so
  // where that character is rare, the search runs on those lines alone.
  int FindInRun(std::string_view pattern, char rarest) const;

 private:
  // What one stored byte of a plain line adds to the folded text: up to 8 characters.
  struct Expansion {
    std::array<char, 8> chars{};
    uint8_t length = 0;
  };
  using ExpansionTable = std::array<Expansion, 256>;
  static ExpansionTable MakeTable(bool phrases);

  void Start();
  void Finish();
  void AppendLine(uint16_t line, const LineBytes& bytes);
  void AppendPlain(std::span<const uint8_t> bytes, const ExpansionTable& table);
  void AppendCells(uint16_t line);

  const LineDecoder& decoder_;
  ExpansionTable packed_table_;  // bytes 127..254 are phrases
  ExpansionTable plain_table_;   // bytes 127..254 are characters
  std::string text_;                 // every line of the book
  size_t length_ = 0;                // of text_ while it is built
  std::vector<size_t> line_starts_ = {0};  // of line i at [i - 1]; one more entry for the end
  bool started_ = false;
  // The decoder state as the lines built so far left it: the next step goes on from there. The
  // book's lines decode in reading order as one sequence of their own, from a fresh state.
  DecoderState build_state_;
  std::string_view run_;
  size_t run_begin_ = 0;
  std::array<size_t, 256> counts_{};  // how often each character stands in text_
};

}  // namespace quire
