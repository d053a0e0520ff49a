/*
 * Collects a book's lines, section starts and header settings, then lays them out as a BookImage.
 * Build first runs the checks, whose first failure becomes the error message, then places each
 * line in a chunk while noting its offset and the last line of each chunk, and writes the header
 * from those notes. The checks come first because the layout narrows counts to one or two bytes
 * and relies on every line fitting an empty chunk. A section begins at the line added after it, so
 * StartSection must be called before that section's lines.
 */
#include "book/image_builder.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quire {
namespace {

// Unused room in the header reads as this byte, so stray reads of it are easy to spot.
constexpr uint8_t kFiller = 0x49;  // 'I'

std::string Count(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }

}  // namespace

void ImageBuilder::StartSection(std::string_view menu_title) {
  sections_.push_back({std::string(menu_title), LineCount() + 1});
}

void ImageBuilder::AddLine(std::string_view bytes) { lines_.emplace_back(bytes); }

std::string ImageBuilder::CheckCounts() const {
  if (lines_.empty()) return "the book has no lines; it needs at least one";
  if (lines_.size() > kMaxLines) {
    return "the book has " + Count(lines_.size(), "line", "lines") + "; at most " +
           std::to_string(kMaxLines) + " fit";
  }
  // The menu's 56 titles are the tighter bound here, as the section table itself has room for 140
  // entries.
  if (sections_.size() > kMaxMenuTitles) {
    return "the book has " + Count(sections_.size(), "section", "sections") +
           "; the section menu holds at most " + std::to_string(kMaxMenuTitles);
  }
  if (headings_.size() > kMaxHeadings) {
    return "the book has " + Count(headings_.size(), "heading line", "heading lines") + "; at most " +
           std::to_string(kMaxHeadings) + " fit";
  }
  if (info_lines_.size() > kMaxInfoLines) {
    return "the book has " + Count(info_lines_.size(), "information line", "information lines") +
           "; at most " + std::to_string(kMaxInfoLines) + " fit";
  }
  return {};
}

std::string ImageBuilder::CheckLines() const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    const std::string name = "line " + std::to_string(i + 1);
    if (line.find(static_cast<char>(kCarriageReturn)) != std::string::npos) {
      return name + " holds a carriage return (0Dh), which would end it early";
    }
    // The 1 is for the carriage return, so the longest line is 64511 bytes. A longer one would not
    // fit even an empty chunk, and Build's move to the next chunk would not help it.
    if (line.size() + 1 > kChunkSize) {
      return name + " is " + std::to_string(line.size()) +
             " bytes long; with its carriage return a line may take at most " + std::to_string(kChunkSize) +
             " bytes";
    }
  }
  return {};
}

// Every section needs a line of its own: sections start at increasing lines within the book.
std::string ImageBuilder::CheckSections() const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& section = sections_[i];
    const std::string name = "section " + std::to_string(i + 1) + " " + Quoted(section.title);
    if (section.first_line > LineCount()) return name + " has no lines after it";
    if (i + 1 < sections_.size() && sections_[i + 1].first_line == section.first_line) {
      return name + " has no lines: section " + std::to_string(i + 2) + " also starts at line " +
             std::to_string(section.first_line);
    }
  }
  return {};
}

// Lines go into the chunks in reading order; a line that does not fit with its carriage return
// moves on to the next chunk, so no line crosses a chunk.
ImageBuilder::Result ImageBuilder::Build() const {
  Result result;
  result.error = CheckCounts();
  if (result.error.empty()) result.error = CheckLines();
  if (result.error.empty()) result.error = CheckSections();
  if (!result.error.empty()) return result;

  std::vector<uint16_t> offsets(lines_.size());
  std::array<uint16_t, kChunkCount - 1> limits;
  // Chunks that stay unused keep the last line's number as their limit, so Book::LocateLine, which
  // moves on only while the line is above the limit, stops at the chunk that was really filled.
  limits.fill(static_cast<uint16_t>(lines_.size()));
  int chunk = 1;
  size_t used = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const size_t need = lines_[i].size() + 1;
    // Filling a chunk exactly is allowed. With 64500 bytes used, a 20-byte line needs 21, and
    // 64521 is over 64512, so it moves on.
    if (used + need > kChunkSize) {
      if (chunk == kChunkCount) {
        result.error = TooMuchText(i);
        return result;
      }
      limits[static_cast<size_t>(chunk - 1)] = static_cast<uint16_t>(i);
      ++chunk;
      used = 0;
    }
    // Fits 16 bits: a line needs at least its carriage return, so the largest offset is 64511.
    offsets[i] = static_cast<uint16_t>(used);
    WriteLine(result.image, chunk, used, lines_[i]);
    used += need;
  }
  WriteHeader(result.image, offsets, limits);
  result.ok = true;
  return result;
}

// The total can be below the room of four chunks, since lines are not split and the ends of chunks
// stay unused. Five lines of 40000 bytes need only 200005 bytes, yet each takes a chunk and the
// fifth has none.
std::string ImageBuilder::TooMuchText(size_t line_index) const {
  size_t total = 0;
  for (const std::string& line : lines_) total += line.size() + 1;
  return "the text needs more than " + std::to_string(kChunkCount) + " chunks of " +
         std::to_string(kChunkSize) + " bytes: line " + std::to_string(line_index + 1) + " (" +
         std::to_string(lines_[line_index].size() + 1) +
         " bytes with its carriage return) does not fit, and the whole text needs " + std::to_string(total) +
         " bytes";
}

void ImageBuilder::WriteLine(BookImage& image, int chunk, size_t offset, std::string_view line) {
  for (const char c : line) image.SetChunkByte(chunk, offset++, static_cast<uint8_t>(c));
  // The loop has moved `offset` past the text: "abc" at 10 fills 10 to 12 and the return goes to
  // 13. An empty line is the return alone.
  image.SetChunkByte(chunk, offset, kCarriageReturn);
}

void ImageBuilder::WriteHeader(BookImage& image, const std::vector<uint16_t>& offsets,
                               const std::array<uint16_t, kChunkCount - 1>& limits) const {
  // The filler must go in first, as it covers the whole header and would wipe out any field
  // written before it.
  for (size_t offset = 0; offset < kHeaderSize; ++offset) image.SetByte(offset, kFiller);
  image.SetByte(header::kMarginWidth, margin_width_);
  image.SetByte(header::kSchemeNumber, scheme_number_);
  image.SetString(header::kBookTitle, kTitleCapacity, title_);
  WriteStrings(image, header::kHeadingCount, header::kHeadingLines, kHeadingCapacity, headings_);
  image.SetByte(header::kMenuStyle, menu_style_);
  std::vector<std::string> titles;
  for (const Section& section : sections_) titles.push_back(section.title);
  WriteStrings(image, header::kMenuCount, header::kMenuTitles, kMenuTitleCapacity, titles);
  for (size_t k = 0; k < limits.size(); ++k) image.SetWord(header::kChunkLimits + 2 * k, limits[k]);
  image.SetWord(header::kLineCount, static_cast<uint16_t>(offsets.size()));
  // Entry 0 of the line table shares its offset, 2470, with the line count. Starting at entry 1
  // keeps the count written just above.
  for (size_t i = 0; i < offsets.size(); ++i) image.SetWord(header::kLineTable + 2 * (i + 1), offsets[i]);
  image.SetByte(header::kSectionCount, static_cast<uint8_t>(sections_.size()));
  for (size_t i = 0; i < sections_.size(); ++i) {
    // Here too entry 1 comes first: entry 0 would begin at 36071 and its high byte would overwrite
    // the section count at 36072.
    image.SetWord(header::kSectionTable + 2 * (i + 1), static_cast<uint16_t>(sections_[i].first_line));
  }
  image.SetByte(header::kPackedTextFlag, packed_text_flag_);
  WriteStrings(image, header::kInfoLineCount, header::kInfoLines, kInfoLineCapacity, info_lines_);
  image.SetByte(header::kOutputOptions, output_options_);
}

// A count byte and a table of CountedStrings; only the characters of each string are written, so
// the room after them keeps the filler.
void ImageBuilder::WriteStrings(BookImage& image, size_t count_offset, size_t table_offset, int capacity,
                                const std::vector<std::string>& strings) {
  // CheckCounts has already limited the tables to 3, 56 and 10 strings, so the count fits its
  // byte.
  image.SetByte(count_offset, static_cast<uint8_t>(strings.size()));
  const size_t stride = static_cast<size_t>(capacity) + 1;
  for (size_t i = 0; i < strings.size(); ++i)
    image.SetString(table_offset + stride * i, capacity, strings[i]);
}

}  // namespace quire
