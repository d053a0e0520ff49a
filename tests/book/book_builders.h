// Small books for the book layer's tests: lines given as byte lists, images built with the
// ImageBuilder, and raw pokes for images that no builder would write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/image_builder.h"

namespace quire::testing {

// A line from byte values, so that 00h, 0Dh and codes above 7Fh read plainly in a table.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

struct BookOptions {
  uint8_t packed = 0;
  uint8_t margin = 0;
};

// The image of a book of these lines; fails the test when the builder refuses them.
inline BookImage BuildBook(const std::vector<std::string>& lines, BookOptions options = {}) {
  ImageBuilder builder;
  builder.SetPackedTextFlag(options.packed);
  builder.SetMarginWidth(options.margin);
  for (const std::string& line : lines) builder.AddLine(line);
  ImageBuilder::Result result = builder.Build();
  EXPECT_TRUE(result.ok) << result.error;
  return result.image;
}

inline void PokeChunkLimits(BookImage& image, uint16_t first, uint16_t second, uint16_t third) {
  image.SetWord(header::kChunkLimits, first);
  image.SetWord(header::kChunkLimits + 2, second);
  image.SetWord(header::kChunkLimits + 4, third);
}

inline void PokeLineOffset(BookImage& image, int line, uint16_t offset) {
  image.SetWord(header::kLineTable + 2 * static_cast<size_t>(line), offset);
}

inline void PokeSections(BookImage& image, const std::vector<uint16_t>& starts) {
  image.SetByte(header::kSectionCount, static_cast<uint8_t>(starts.size()));
  image.SetByte(header::kMenuCount, static_cast<uint8_t>(starts.size()));
  for (size_t i = 0; i < starts.size(); ++i) image.SetWord(header::kSectionTable + 2 * (i + 1), starts[i]);
}

}  // namespace quire::testing
