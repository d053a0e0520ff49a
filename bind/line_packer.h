// Packing the lines of a packed book: runs of characters that the PhraseTable holds become its
// one-byte codes. What the reader must still be able to tell is left alone: the kind of a line, the
// screen-only mark "-C-" and a program marker "[X...]" at its start, and every line in which a byte
// 127..254 is a character of its own, which is stored unpacked behind the PackedLineMark 01h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

class LinePacker {
 public:
  LinePacker();

  // The stored form of one line (without its carriage return) in a book whose PackedTextFlag is
  // set: of all the ways to write its text with the phrases, one with the fewest bytes.
  std::string Pack(std::string_view line) const;
  // The same line packed the way a plain longest match does it: at each place the longest phrase
  // that matches. Kept to show what the fewest bytes gain over it.
  std::string PackGreedily(std::string_view line) const;

  // The most characters a phrase has.
  static constexpr size_t kLongestPhrase = 6;

 private:
  // The phrases that `text` starts with, shortest first: their codes, and how many there are.
  struct Matches {
    std::array<uint8_t, kLongestPhrase> codes;
    size_t count = 0;
  };

  template <typename PackTextFn>
  std::string PackLine(std::string_view line, PackTextFn pack_text) const;
  std::string PackFewest(std::string_view text) const;
  std::string PackLongestFirst(std::string_view text) const;
  Matches PhrasesAt(std::string_view text) const;

  // The phrases as a tree of their characters, walked along the text one character a step; a
  // node where a phrase ends holds its code. Node 0 is the root, and a step to 0 leads nowhere.
  size_t Step(size_t node, char c) const {
    return next_[node * symbols_ + symbol_of_[static_cast<uint8_t>(c)]];
  }
  size_t AddNode();

  // Each character's place among the characters that phrases hold, from 1; 0 for the others,
  // which lead nowhere from any node.
  std::array<uint8_t, 256> symbol_of_{};
  size_t symbols_ = 1;
  std::vector<uint16_t> next_;  // node * symbols_ + symbol: the node after that character
  std::vector<uint8_t> code_;   // of the phrase that ends at each node, or 0
};

}  // namespace quire
