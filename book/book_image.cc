/*
 * Reads and writes a book kept as raw bytes: a fixed header, then four text chunks. Header fields
 * go through Byte and SetByte, which check the offset, and the word and string accessors are built
 * on those two; chunk bytes have accessors of their own. Data picks the owned or the viewed bytes,
 * and Writable gives null for a view, which turns the byte setters into no-ops there. Changed menu
 * titles live outside those bytes and win over the stored ones when read.
 */
#include "book/book_image.h"

#include <algorithm>

namespace quire {
namespace {

// A CountedString takes its length byte and its capacity.
constexpr size_t StringStride(int capacity) { return static_cast<size_t>(capacity) + 1; }

constexpr uint8_t kMaxMarginWidth = 80;

}  // namespace

BookImage::BookImage() : owned_(kImageSize, 0) {}

BookImage::BookImage(std::span<const uint8_t> bytes) : owned_(kImageSize, 0) {
  std::copy_n(bytes.begin(), std::min(bytes.size(), kImageSize), owned_.begin());
}

// The pointer constructor leaves `owned_` empty, which is what makes Data use the viewed bytes and
// Writable return null.
BookImage BookImage::View(std::span<const uint8_t, kImageSize> bytes) { return BookImage(bytes.data()); }

uint8_t BookImage::Byte(size_t offset) const { return offset < kHeaderSize ? Data()[offset] : 0; }

uint16_t BookImage::Word(size_t offset) const {
  // Low byte first: 34h 12h reads as 1234h. At the header's last byte the high half reads as 0.
  return static_cast<uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
}

std::string BookImage::String(size_t offset, int capacity) const {
  // A length byte of 200 with a capacity of 30 gives 30 characters, so a bad length does not run
  // into the next field.
  const int length = std::min<int>(Byte(offset), std::max(capacity, 0));
  std::string text;
  text.reserve(static_cast<size_t>(length));
  for (int i = 1; i <= length; ++i) text.push_back(static_cast<char>(Byte(offset + static_cast<size_t>(i))));
  return text;
}

void BookImage::SetByte(size_t offset, uint8_t value) {
  uint8_t* bytes = Writable();
  if (bytes != nullptr && offset < kHeaderSize) bytes[offset] = value;
}

void BookImage::SetWord(size_t offset, uint16_t value) {
  SetByte(offset, static_cast<uint8_t>(value & 0xFF));
  SetByte(offset + 1, static_cast<uint8_t>(value >> 8));
}

void BookImage::SetString(size_t offset, int capacity, std::string_view text) {
  // The clamp to 255 keeps the length within its single byte. Characters of a longer, earlier
  // string stay behind the new ones.
  const size_t length = std::min(text.size(), static_cast<size_t>(std::clamp(capacity, 0, 255)));
  SetByte(offset, static_cast<uint8_t>(length));
  for (size_t i = 0; i < length; ++i) SetByte(offset + 1 + i, static_cast<uint8_t>(text[i]));
}

uint8_t BookImage::ChunkByte(int chunk, size_t offset) const {
  if (chunk < 1 || chunk > kChunkCount || offset >= kChunkSize) return kCarriageReturn;
  // Chunks are numbered from 1: chunk 2, offset 0 is byte 36946 + 64512 = 101458.
  return Data()[kHeaderSize + static_cast<size_t>(chunk - 1) * kChunkSize + offset];
}

std::span<const uint8_t> BookImage::Chunk(int chunk) const {
  if (chunk < 1 || chunk > kChunkCount) return {};
  return Bytes().subspan(kHeaderSize + static_cast<size_t>(chunk - 1) * kChunkSize, kChunkSize);
}

void BookImage::SetChunkByte(int chunk, size_t offset, uint8_t value) {
  uint8_t* bytes = Writable();
  if (bytes == nullptr || chunk < 1 || chunk > kChunkCount || offset >= kChunkSize) return;
  bytes[kHeaderSize + static_cast<size_t>(chunk - 1) * kChunkSize + offset] = value;
}

uint8_t BookImage::MarginWidth() const { return std::min(Byte(header::kMarginWidth), kMaxMarginWidth); }

int BookImage::HeadingCount() const { return std::min<int>(Byte(header::kHeadingCount), kMaxHeadings); }

std::string BookImage::HeadingLine(int i) const {
  // The check is against the table's size, not HeadingCount, so a number above the count reads its
  // slot as stored.
  if (i < 1 || i > kMaxHeadings) return {};
  return String(header::kHeadingLines + StringStride(kHeadingCapacity) * static_cast<size_t>(i - 1),
                kHeadingCapacity);
}

int BookImage::MenuCount() const { return std::min<int>(Byte(header::kMenuCount), kMaxMenuTitles); }

std::string BookImage::MenuTitle(int i) const {
  if (i < 1 || i > kMaxMenuTitles) return {};
  const std::optional<std::string>& changed = menu_titles_[static_cast<size_t>(i - 1)];
  if (changed) return *changed;
  return String(header::kMenuTitles + StringStride(kMenuTitleCapacity) * static_cast<size_t>(i - 1),
                kMenuTitleCapacity);
}

void BookImage::SetMenuTitle(int i, std::string_view title) {
  if (i < 1 || i > kMaxMenuTitles) return;
  // The copy is kept beside the stored bytes, so this works on a view too.
  menu_titles_[static_cast<size_t>(i - 1)] = std::string(title.substr(0, kMenuTitleCapacity));
}

// Outside 1..3 there is no limit; LineCount keeps every line below it.
uint16_t BookImage::ChunkLimit(int k) const {
  if (k < 1 || k > kChunkCount - 1) return LineCount();
  return Word(header::kChunkLimits + 2 * static_cast<size_t>(k - 1));
}

// A stored 0 counts as 1 line and a stored 20000 as 16800.
uint16_t BookImage::LineCount() const { return std::clamp<uint16_t>(Word(header::kLineCount), 1, kMaxLines); }

// Line 0 would read LineCount itself; it is never asked for, and reads as offset 0.
uint16_t BookImage::LineOffset(int line) const {
  if (line < 1 || line > kMaxLines) return 0;
  return Word(header::kLineTable + 2 * static_cast<size_t>(line));
}

int BookImage::SectionCount() const { return std::min<int>(Byte(header::kSectionCount), kMaxSections); }

uint16_t BookImage::SectionStart(int i) const {
  if (i < 1 || i > kMaxSections) return 0;
  // Entry 1 lies at 36073, right after the count byte at 36072.
  return Word(header::kSectionTable + 2 * static_cast<size_t>(i));
}

int BookImage::InfoLineCount() const { return std::min<int>(Byte(header::kInfoLineCount), kMaxInfoLines); }

std::string BookImage::InfoLine(int i) const {
  if (i < 1 || i > kMaxInfoLines) return {};
  return String(header::kInfoLines + StringStride(kInfoLineCapacity) * static_cast<size_t>(i - 1),
                kInfoLineCapacity);
}

}  // namespace quire
