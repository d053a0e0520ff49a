// The lookups on the BookImage that the viewer, the find and the output share: where a line's
// bytes are, which section holds a line, and the padding of the menu titles.
#pragma once

#include <cstdint>

#include "book/book_image.h"

namespace quire {

struct LineLocation {
  int chunk = 1;        // 1..4
  uint16_t offset = 0;  // of the line's first byte in its chunk
};

class Book {
 public:
  explicit Book(BookImage& image) : image_(image) {}

  BookImage& image() { return image_; }
  const BookImage& image() const { return image_; }
  uint16_t LineCount() const { return image_.LineCount(); }

  // For 1 <= line <= LineCount. Also makes the line's chunk the current one.
  LineLocation LocateLine(uint16_t line);
  int CurrentChunk() const { return current_chunk_; }
  // Byte of the current chunk; a carriage return past its end.
  uint8_t ByteAt(size_t offset) const { return image_.ChunkByte(current_chunk_, offset); }

  uint16_t SectionStartOf(uint16_t line) const;
  uint16_t SectionEndOf(uint16_t line) const;

  // Trims trailing blanks from the menu titles in use and pads them all to the longest one's
  // length, which becomes MenuTitleWidth.
  void PadMenuTitles();
  uint8_t MenuTitleWidth() const { return menu_title_width_; }
  void SetMenuTitleWidth(uint8_t width) { menu_title_width_ = width; }

 private:
  BookImage& image_;
  int current_chunk_ = 1;
  uint8_t menu_title_width_ = 0;
};

}  // namespace quire
