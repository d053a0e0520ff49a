// Random books of every shape, for the tests that drive a whole reader with random keys: 1 to
// 3000 lines, 0 to 56 sections, margins, stored screen images, lines of numeric codes, packed
// text, program markers. (Header only: the book layer is all it needs.)
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "book/image_builder.h"

namespace quire::testing {

class RandomBooks {
 public:
  explicit RandomBooks(std::mt19937& engine) : engine_(engine) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  char Byte() { return static_cast<char>(Between(0, 255)); }
  std::string Word() { return kWords[Between(0, std::size(kWords) - 1)]; }

  BookImage Book() {
    ImageBuilder builder;
    builder.SetTitle(Words(Between(0, 6)));
    builder.SetMarginWidth(static_cast<uint8_t>(OneIn(4) ? Between(0, 80) : Between(0, 8)));
    builder.SetSchemeNumber(static_cast<uint8_t>(Between(0, 18)));
    builder.SetMenuStyle(static_cast<uint8_t>(Between(0, 4)));
    builder.SetOutputOptions(static_cast<uint8_t>(Between(0, 3)));
    const bool packed = OneIn(3);
    builder.SetPackedTextFlag(packed ? 1 : 0);
    for (int i = Between(0, 3); i > 0; --i) builder.AddHeading(Words(Between(0, 6)));
    for (int i = Between(0, 10); i > 0; --i) builder.AddInfoLine(Words(Between(0, 9)));
    const int lines = LineCount();
    const std::vector<int> starts = SectionStarts(lines);
    size_t next_section = 0;
    for (int i = 0; i < lines; ++i) {
      if (next_section < starts.size() && starts[next_section] == i) {
        builder.StartSection(Words(Between(1, 8)));
        ++next_section;
      }
      builder.AddLine(Line(packed));
    }
    ImageBuilder::Result result = builder.Build();
    EXPECT_TRUE(result.ok) << result.error;
    return result.image;
  }

 private:
  static constexpr const char* kWords[] = {"the", "reader", "shows", "a",     "page", "of",   "text", "while",
                                           "every", "line", "moves", "up", "Quire", "BOOK", "find", "zebra"};

  std::string Words(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i > 0 ? " " : "") + Word();
    return text;
  }

  int LineCount() {
    switch (Between(0, 2)) {
      case 0: return Between(1, 20);
      case 1: return Between(21, 300);
      default: return Between(301, 3000);
    }
  }

  // Distinct lines, in order, where sections start.
  std::vector<int> SectionStarts(int lines) {
    std::vector<int> all(static_cast<size_t>(lines));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> starts;
    std::sample(all.begin(), all.end(), std::back_inserter(starts), Between(0, std::min(56, lines)), engine_);
    return starts;
  }

  // A stored line of any kind; a carriage return would end it early, so none is in it.
  std::string Line(bool packed) {
    std::string line = AnyLine(packed);
    std::replace(line.begin(), line.end(), '\r', '\x0e');
    return line;
  }

  std::string AnyLine(bool packed) {
    const int kind = Between(0, 99);
    if (kind < 8) return "";
    if (kind < 60) return PlainLine(Between(0, 12));
    if (kind < 66) return PlainLine(Between(20, 60));
    if (kind < 76) return EscLine();
    if (kind < 84) return NulLine();
    if (kind < 92) return HighBytes(packed);
    std::string bytes;
    for (int i = Between(0, 120); i > 0; --i) bytes += Byte();
    return bytes;
  }

  // Words with emphasis, tabs, tildes and form feeds; now and then a screen-only mark or a
  // program marker before them.
  std::string PlainLine(int words) {
    static constexpr char kCodes[] = {3, 4, 5, 6, 16, 17, '\t', '~', '\x0c'};
    std::string line = OneIn(10) ? "-C-" : OneIn(10) ? (OneIn(2) ? "[X:date]" : "[X unclosed") : "";
    for (int i = 0; i < words; ++i) {
      if (OneIn(4)) line += kCodes[Between(0, std::size(kCodes) - 1)];
      line += Word() + " ";
    }
    return line;
  }

  // A stored screen image: cells with attributes given, carried over or written as numbers; now
  // and then a repeated character first, which repeats what the line above left.
  std::string EscLine() {
    std::string line = "\x1b";
    if (OneIn(4)) line += std::string("\x1b") + Byte() + '\t';
    for (int i = Between(0, 100); i > 0; --i) {
      if (OneIn(3)) line += std::string("\x1b") + Byte();
      if (OneIn(5)) line += std::string(2, '\0') + std::to_string(Between(0, 300));
      line += OneIn(6) ? '\t' : static_cast<char>(Between(0x20, 0xFE));
    }
    return line;
  }

  // A line of numeric codes: characters, lone 00h bytes and numbers; now and then a repeated
  // character first.
  std::string NulLine() {
    std::string line(1, '\0');
    if (OneIn(4)) line += '\t';
    for (int i = Between(0, 80); i > 0; --i) {
      if (OneIn(4)) line += std::string(2, '\0') + std::to_string(Between(0, 999));
      if (OneIn(8)) line += '\0';
      line += static_cast<char>(Between(0x20, 0x7E));
    }
    return line;
  }

  // Bytes 127 to 254: phrase codes in a packed book, characters of their own otherwise or behind
  // the mark that keeps a packed line unpacked.
  std::string HighBytes(bool packed) {
    std::string line = packed && OneIn(3) ? "\x01" : "";
    for (int i = Between(0, 60); i > 0; --i) line += OneIn(2) ? static_cast<char>(Between(127, 254)) : 'e';
    return line;
  }

  std::mt19937& engine_;
};

}  // namespace quire::testing
