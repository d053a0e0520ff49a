#include "book/image_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quire {
namespace {

// Everything here reads the raw header bytes: the clamped accessors would hide the very faults
// that are looked for.
using Fault = std::optional<std::string>;

std::string Num(size_t n) { return std::to_string(n); }

uint16_t RawChunkLimit(const BookImage& image, int k) {
  return image.Word(header::kChunkLimits + 2 * static_cast<size_t>(k - 1));
}

Fault CheckLineCount(const BookImage& image) {
  const uint16_t count = image.Word(header::kLineCount);
  if (count >= 1 && count <= kMaxLines) return {};
  return "the line count is " + Num(count) + ", outside 1 to " + Num(kMaxLines);
}

Fault CheckChunkLimits(const BookImage& image) {
  for (int k = 1; k < kChunkCount - 1; ++k) {
    const uint16_t low = RawChunkLimit(image, k);
    const uint16_t high = RawChunkLimit(image, k + 1);
    if (high < low) {
      return "the last line of chunk " + Num(static_cast<size_t>(k + 1)) + " is " + Num(high) +
             ", below that of chunk " + Num(static_cast<size_t>(k)) + ", " + Num(low);
    }
  }
  return {};
}

// The chunk that holds a line, by the same rule as the reader's lookup.
int ChunkOf(const BookImage& image, uint16_t line) {
  int chunk = 1;
  while (chunk < kChunkCount && line > RawChunkLimit(image, chunk)) ++chunk;
  return chunk;
}

// Where the carriage return that ends a line starting at `offset` of a chunk is, if any.
std::optional<size_t> CarriageReturnFrom(const BookImage& image, int chunk, size_t offset) {
  for (size_t at = offset; at < kChunkSize; ++at) {
    if (image.ChunkByte(chunk, at) == kCarriageReturn) return at;
  }
  return std::nullopt;
}

// Within a chunk each line starts at or after the end of the line before it (the byte after its
// carriage return). Lines that overlap or share bytes would let a crafted book make the reader's
// find read one long line once for every line of the book; and in order, the scan for the
// carriage returns reads no byte twice.
Fault CheckLineTable(const BookImage& image) {
  const uint16_t count = image.Word(header::kLineCount);
  int chunk = 0;
  size_t free_from = 0;  // the end of the line before, in this chunk
  for (uint16_t line = 1; line <= count; ++line) {
    const int line_chunk = ChunkOf(image, line);
    if (line_chunk != chunk) free_from = 0;
    chunk = line_chunk;
    const uint16_t offset = image.Word(header::kLineTable + 2 * static_cast<size_t>(line));
    const std::string where = "line " + Num(line) + " starts at offset " + Num(offset);
    const std::string chunk_name = "chunk " + Num(static_cast<size_t>(chunk));
    if (offset >= kChunkSize) return where + ", past the end of " + chunk_name;
    if (offset < free_from) {
      return where + " of " + chunk_name + ", before line " + Num(line - 1u) + " ends at offset " +
             Num(free_from);
    }
    const std::optional<size_t> end = CarriageReturnFrom(image, chunk, offset);
    if (!end) return where + " of " + chunk_name + ", and no carriage return follows it in that chunk";
    free_from = *end + 1;
  }
  return {};
}

Fault CheckSections(const BookImage& image) {
  const uint8_t sections = image.Byte(header::kSectionCount);
  const uint8_t menu = image.Byte(header::kMenuCount);
  if (sections > kMaxSections)
    return "the section count is " + Num(sections) + ", above " + Num(kMaxSections);
  if (menu > kMaxMenuTitles) return "the menu title count is " + Num(menu) + ", above " + Num(kMaxMenuTitles);
  if (menu != sections) {
    return "the menu title count is " + Num(menu) + " but the section count is " + Num(sections);
  }
  const uint16_t lines = image.Word(header::kLineCount);
  uint16_t previous = 0;
  for (size_t i = 1; i <= sections; ++i) {
    const uint16_t start = image.Word(header::kSectionTable + 2 * i);
    const std::string what = "section " + Num(i) + " starts at line " + Num(start);
    if (start < 1 || start > lines) return what + ", outside 1 to the line count " + Num(lines);
    if (start <= previous) return what + ", not after section " + Num(i - 1) + " at line " + Num(previous);
    previous = start;
  }
  return {};
}

Fault CheckCount(const BookImage& image, size_t offset, int limit, std::string_view what) {
  const uint8_t count = image.Byte(offset);
  if (count <= limit) return {};
  return "the " + std::string(what) + " count is " + Num(count) + ", above " +
         Num(static_cast<size_t>(limit));
}

Fault CheckString(const BookImage& image, size_t offset, int capacity, const std::string& what) {
  const uint8_t length = image.Byte(offset);
  if (length <= capacity) return {};
  return what + " is " + Num(length) + " characters long, above its room of " +
         Num(static_cast<size_t>(capacity));
}

Fault CheckStringTable(const BookImage& image, size_t count_offset, size_t table_offset, int capacity,
                       const std::string& what) {
  const uint8_t count = image.Byte(count_offset);
  const size_t stride = static_cast<size_t>(capacity) + 1;
  for (size_t i = 1; i <= count; ++i) {
    if (Fault fault = CheckString(image, table_offset + stride * (i - 1), capacity, what + " " + Num(i))) {
      return fault;
    }
  }
  return {};
}

Fault CheckStrings(const BookImage& image) {
  if (Fault f = CheckString(image, header::kBookTitle, kTitleCapacity, "the book title")) return f;
  if (Fault f = CheckStringTable(image, header::kHeadingCount, header::kHeadingLines, kHeadingCapacity,
                                 "heading line")) {
    return f;
  }
  if (Fault f = CheckStringTable(image, header::kMenuCount, header::kMenuTitles, kMenuTitleCapacity,
                                 "menu title")) {
    return f;
  }
  return CheckStringTable(image, header::kInfoLineCount, header::kInfoLines, kInfoLineCapacity,
                          "information line");
}

Fault CheckOptions(const BookImage& image) {
  const uint8_t margin = image.Byte(header::kMarginWidth);
  if (margin > 80) return "the margin is " + Num(margin) + " columns wide, above 80";
  const uint8_t scheme = image.Byte(header::kSchemeNumber);
  if (scheme > 18) return "the colour scheme is " + Num(scheme) + ", above 18";
  return {};
}

}  // namespace

// The checks run in order and the first fault wins; the tables are checked only once the counts
// that bound them are sound, so no check reads past a table.
std::string CheckImage(const BookImage& image) {
  using Check = Fault (*)(const BookImage&);
  constexpr Check kChecks[] = {CheckLineCount, CheckChunkLimits, CheckLineTable, CheckSections};
  for (const Check check : kChecks) {
    if (Fault fault = check(image)) return *fault;
  }
  if (Fault f = CheckCount(image, header::kHeadingCount, kMaxHeadings, "heading line")) return *f;
  if (Fault f = CheckCount(image, header::kInfoLineCount, kMaxInfoLines, "information line")) return *f;
  if (Fault f = CheckStrings(image)) return *f;
  if (Fault f = CheckOptions(image)) return *f;
  return {};
}

}  // namespace quire
