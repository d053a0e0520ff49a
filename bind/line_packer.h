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

 private:
  template <typename PackTextFn>
  std::string PackLine(std::string_view line, PackTextFn pack_text) const;
  std::string PackFewest(std::string_view text) const;
  std::string PackLongestFirst(std::string_view text) const;
  // The code of the longest phrase that `text` starts with, or 0 for none.
  uint8_t LongestPhrase(std::string_view text) const;

  // The phrase codes by the first character of their phrase, longest phrase first.
  std::array<std::vector<uint8_t>, 256> codes_by_first_char_;
};

}  // namespace quire
