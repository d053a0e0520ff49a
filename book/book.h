// The lookups on the BookImage that the viewer, the find and the output share: where a line's
// bytes are, which section holds a line, and the padding of the menu titles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "book/book_image.h"

namespace quire {

struct LineLocation {
  int chunk = 1;        // 1..4
  uint16_t offset = 0;  // of the line's first byte in its chunk
};

// The bytes of one line as a value: its chunk from the line's first byte to the chunk's end.
// Reads past them give a carriage return, so a line without one ends with its chunk and no read
// leaves the image.
class LineBytes {
 public:
  LineBytes() = default;
  explicit LineBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t operator[](size_t i) const { return i < bytes_.size() ? bytes_[i] : kCarriageReturn; }
  // The bytes up to the chunk's end; the line itself ends at its first carriage return.
  std::span<const uint8_t> Rest() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

// Lines `first` to `last` of the book, both included.
struct LineRange {
  uint16_t first = 0;
  uint16_t last = 0;
};

class Book {
 public:
  explicit Book(BookImage& image) : image_(image) {}

  BookImage& image() { return image_; }
  const BookImage& image() const { return image_; }
  uint16_t LineCount() const { return image_.LineCount(); }

  // For 1 <= line <= LineCount.
  LineLocation LocateLine(uint16_t line) const;
  // The line's bytes; for a line outside 1..LineCount, none (a carriage return at once).
  LineBytes Line(uint16_t line) const;

  uint16_t SectionStartOf(uint16_t line) const;
  uint16_t SectionEndOf(uint16_t line) const;

  // Trims trailing blanks from the menu titles in use and pads them all to the longest one's
  // length, which becomes MenuTitleWidth.
  void PadMenuTitles();
  uint8_t MenuTitleWidth() const { return menu_title_width_; }
  void SetMenuTitleWidth(uint8_t width) { menu_title_width_ = width; }

 private:
  BookImage& image_;
  uint8_t menu_title_width_ = 0;
};

}  // namespace quire
