// The BookImage: the BookHeader record followed by four TextChunks, exactly as it is stored in
// the reader's executable. Every read goes through bounds-safe accessors, so no byte pattern can
// make the reader read outside the image: counts are clamped to their tables, string lengths to
// their capacities, and a chunk reads as carriage returns past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quire {

inline constexpr size_t kHeaderSize = 36946;
inline constexpr size_t kChunkSize = 64512;
inline constexpr int kChunkCount = 4;
inline constexpr size_t kImageSize = kHeaderSize + kChunkCount * kChunkSize;  // 294994

inline constexpr int kMaxLines = 16800;
inline constexpr int kMaxMenuTitles = 56;
inline constexpr int kMaxSections = 140;
inline constexpr int kMaxHeadings = 3;
inline constexpr int kMaxInfoLines = 10;

inline constexpr int kTitleCapacity = 30;
inline constexpr int kHeadingCapacity = 40;
inline constexpr int kMenuTitleCapacity = 40;
inline constexpr int kInfoLineCapacity = 58;

inline constexpr uint8_t kCarriageReturn = 0x0D;

// Byte offsets of the BookHeader's fields.
namespace header {
inline constexpr size_t kMarginWidth = 1;
inline constexpr size_t kSchemeNumber = 2;
inline constexpr size_t kBookTitle = 3;
inline constexpr size_t kHeadingCount = 34;
inline constexpr size_t kHeadingLines = 35;  // + 41 * (i - 1)
inline constexpr size_t kMenuStyle = 158;
inline constexpr size_t kMenuCount = 159;
inline constexpr size_t kMenuTitles = 160;   // + 41 * (i - 1)
inline constexpr size_t kChunkLimits = 2456;  // + 2 * (k - 1), k = 1..3
inline constexpr size_t kLineCount = 2470;
inline constexpr size_t kLineTable = 2470;   // + 2 * line, line = 1..16800
inline constexpr size_t kSectionCount = 36072;
inline constexpr size_t kSectionTable = 36071;  // + 2 * i, i = 1..140
inline constexpr size_t kPackedTextFlag = 36353;
inline constexpr size_t kInfoLineCount = 36354;
inline constexpr size_t kInfoLines = 36355;  // + 59 * (i - 1)
inline constexpr size_t kOutputOptions = 36945;
}  // namespace header

class BookImage {
 public:
  // An image of zeros.
  BookImage();
  // Copies `bytes`; a shorter input is padded with zeros and a longer one cut to the image size.
  explicit BookImage(std::span<const uint8_t> bytes);

  std::span<const uint8_t> Bytes() const { return bytes_; }

  // Raw header access; offsets past the header read 0 and writes there are dropped.
  uint8_t Byte(size_t offset) const;
  uint16_t Word(size_t offset) const;
  // A CountedString of the given capacity; the length byte is clamped to the capacity.
  std::string String(size_t offset, int capacity) const;
  void SetByte(size_t offset, uint8_t value);
  void SetWord(size_t offset, uint16_t value);
  // Writes the length byte and the characters, cut to the capacity.
  void SetString(size_t offset, int capacity, std::string_view text);

  // Byte `offset` of TextChunk `chunk` (1..4); a carriage return outside the chunk.
  uint8_t ChunkByte(int chunk, size_t offset) const;
  void SetChunkByte(int chunk, size_t offset, uint8_t value);

  // Fields, each clamped to what its table can hold.
  uint8_t MarginWidth() const;          // 0..80
  uint8_t SchemeNumber() const { return Byte(header::kSchemeNumber); }
  void SetSchemeNumber(uint8_t n) { SetByte(header::kSchemeNumber, n); }
  std::string BookTitle() const { return String(header::kBookTitle, kTitleCapacity); }
  int HeadingCount() const;             // 0..3
  std::string HeadingLine(int i) const;  // 1..3
  uint8_t MenuStyle() const { return Byte(header::kMenuStyle); }
  void SetMenuStyle(uint8_t style) { SetByte(header::kMenuStyle, style); }
  int MenuCount() const;                // 0..56
  std::string MenuTitle(int i) const;   // 1..56
  void SetMenuTitle(int i, std::string_view title);
  uint16_t ChunkLimit(int k) const;     // k = 1..3
  uint16_t LineCount() const;           // 1..16800
  uint16_t LineOffset(int line) const;  // the LineTable entry, 1..16800
  int SectionCount() const;             // 0..140
  uint16_t SectionStart(int i) const;   // 1..140
  uint8_t PackedTextFlag() const { return Byte(header::kPackedTextFlag); }
  int InfoLineCount() const;            // 0..10
  std::string InfoLine(int i) const;    // 1..10
  uint8_t OutputOptions() const { return Byte(header::kOutputOptions); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace quire
