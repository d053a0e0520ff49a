#include "book/book.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quire {

// A line equal to a limit belongs to the lower chunk; lines past the third limit are in chunk 4.
LineLocation Book::LocateLine(uint16_t line) const {
  int chunk = 1;
  while (chunk < kChunkCount && line > image_.ChunkLimit(chunk)) ++chunk;
  return {chunk, image_.LineOffset(line)};
}

LineBytes Book::Line(uint16_t line) const {
  if (line == 0 || line > LineCount()) return {};
  const LineLocation at = LocateLine(line);
  const std::span<const uint8_t> chunk = image_.Chunk(at.chunk);
  return LineBytes(chunk.subspan(std::min<size_t>(at.offset, chunk.size())));
}

// Lines before the first section count as part of section 1.
uint16_t Book::SectionStartOf(uint16_t line) const {
  const int s = image_.SectionCount();
  if (s == 0) return 1;
  if (line < image_.SectionStart(1)) return image_.SectionStart(1);
  for (int i = 1; i < s; ++i) {
    if (image_.SectionStart(i) <= line && line < image_.SectionStart(i + 1)) return image_.SectionStart(i);
  }
  return image_.SectionStart(s);
}

uint16_t Book::SectionEndOf(uint16_t line) const {
  const int s = image_.SectionCount();
  if (s > 0 && line < image_.SectionStart(1)) {
    return s > 1 ? static_cast<uint16_t>(image_.SectionStart(2) - 1) : image_.LineCount();
  }
  for (int i = 1; i < s; ++i) {
    if (image_.SectionStart(i + 1) > line) return static_cast<uint16_t>(image_.SectionStart(i + 1) - 1);
  }
  return image_.LineCount();
}

// Equal widths let the section menu highlight whole bars of one size.
void Book::PadMenuTitles() {
  const int count = image_.MenuCount();
  std::vector<std::string> titles;
  size_t width = 0;
  for (int i = 1; i <= count; ++i) {
    std::string title = image_.MenuTitle(i);
    title.erase(title.find_last_not_of(' ') + 1);
    width = std::max(width, title.size());
    titles.push_back(std::move(title));
  }
  for (int i = 1; i <= count; ++i) {
    std::string& title = titles[static_cast<size_t>(i - 1)];
    title.resize(width, ' ');
    image_.SetMenuTitle(i, title);
  }
  menu_title_width_ = static_cast<uint8_t>(width);
}

}  // namespace quire
