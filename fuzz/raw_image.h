// Book images made from random bytes, with tables and fields nobody checked: the reader reads its
// image without checking it, so the decoder and the renderer must survive any of them. The input
// is read as a few header fields, a LineTable and text copied to both ends of each chunk, so that
// short inputs already reach lines cut by a chunk end and offsets past it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "book/book_image.h"
#include "fuzz/fuzz_input.h"

namespace quire::fuzz {

inline constexpr int kMaxRawLines = 64;

// Carriage returns fill each chunk between the two copies of the text, which keeps lines short.
inline std::vector<uint8_t> ChunkBytes(std::span<const uint8_t> text) {
  std::vector<uint8_t> bytes(kImageSize, 0);
  std::fill(bytes.begin() + kHeaderSize, bytes.end(), kCarriageReturn);
  const size_t n = std::min(text.size(), kChunkSize);
  for (size_t chunk = 0; chunk < kChunkCount; ++chunk) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + chunk * kChunkSize);
    std::copy_n(text.begin(), n, start);
    std::copy_n(text.begin(), n, start + static_cast<std::ptrdiff_t>(kChunkSize - n));
  }
  return bytes;
}

// Mostly offsets into the text, now and then one at or past the chunk end.
inline uint16_t RawLineOffset(uint16_t raw) {
  return (raw & 0x8000) ? static_cast<uint16_t>(kChunkSize - 64 + (raw & 0x7F)) : (raw & 0xFF);
}

// At most `max_lines` lines (up to kMaxRawLines); the text is the rest of the input, at most
// `max_text` bytes of it.
inline BookImage RawImage(Input& input, int max_lines = kMaxRawLines, size_t max_text = kChunkSize) {
  const int lines = input.Byte() % std::min(max_lines, kMaxRawLines) + 1;
  uint8_t limits[3];
  for (uint8_t& limit : limits) limit = input.Byte();
  const uint8_t packed = input.Byte() & 1;
  const uint8_t margin = input.Byte();
  const uint8_t menu_count = input.Byte();
  const uint8_t output_options = input.Byte();
  const uint8_t sections = input.Byte() % 8;
  uint8_t starts[8];
  for (size_t i = 0; i < sections; ++i) starts[i] = input.Byte();
  uint16_t offsets[kMaxRawLines];
  for (int line = 0; line < lines; ++line) offsets[line] = RawLineOffset(input.Word());

  const std::span<const uint8_t> text = input.Rest();
  BookImage image(ChunkBytes(text.first(std::min(text.size(), max_text))));
  image.SetWord(header::kLineCount, static_cast<uint16_t>(lines));
  for (size_t k = 0; k < 3; ++k) image.SetWord(header::kChunkLimits + 2 * k, limits[k]);
  image.SetByte(header::kPackedTextFlag, packed);
  image.SetByte(header::kMarginWidth, margin);
  image.SetByte(header::kMenuCount, menu_count);
  image.SetByte(header::kOutputOptions, output_options);
  image.SetByte(header::kSectionCount, sections);
  for (size_t i = 0; i < sections; ++i) image.SetWord(header::kSectionTable + 2 * (i + 1), starts[i]);
  for (int line = 1; line <= lines; ++line) {
    image.SetWord(header::kLineTable + 2 * static_cast<size_t>(line), offsets[line - 1]);
  }
  return image;
}

}  // namespace quire::fuzz
