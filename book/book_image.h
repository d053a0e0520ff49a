// The BookImage: the BookHeader record followed by four TextChunks, exactly as it is stored in
// the reader's executable. Every read goes through bounds-safe accessors, so no byte pattern can
// make the reader read outside the image: counts are clamped to their tables, string lengths to
// their capacities, and a chunk reads as carriage returns past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

// An image either owns its bytes (the binder and the tests build books in memory) or views bytes
// that live elsewhere (the reader reads the executable's book area in place, so that the book is
// not copied before the first frame). The few fields the reader changes while it runs, the colour
// scheme, the menu style and the menu titles, are kept beside the bytes in either form: the
// stored bytes never change once an image is built.
class BookImage {
 public:
  // An owned image of zeros.
  BookImage();
  // Owns a copy of `bytes`; a shorter input is padded with zeros and a longer one cut to the image
  // size.
  explicit BookImage(std::span<const uint8_t> bytes);
  // Reads `bytes` in place; they must outlive the image and every copy of it.
  static BookImage View(std::span<const uint8_t, kImageSize> bytes);

  // The stored bytes, without the changes made through SetSchemeNumber, SetMenuStyle and
  // SetMenuTitle.
  std::span<const uint8_t> Bytes() const { return {Data(), kImageSize}; }

  // Raw header access to the stored bytes; offsets past the header read 0 and writes there are
  // dropped. Only an owned image can be written: writes to a view are dropped too.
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
  // TextChunk `chunk` (1..4) whole; empty for another number.
  std::span<const uint8_t> Chunk(int chunk) const;
  void SetChunkByte(int chunk, size_t offset, uint8_t value);

  // Fields, each clamped to what its table can hold. The scheme, the menu style and the menu
  // titles read as last set, and as stored until then.
  uint8_t MarginWidth() const;          // 0..80
  uint8_t SchemeNumber() const { return scheme_number_.value_or(Byte(header::kSchemeNumber)); }
  void SetSchemeNumber(uint8_t n) { scheme_number_ = n; }
  std::string BookTitle() const { return String(header::kBookTitle, kTitleCapacity); }
  int HeadingCount() const;             // 0..3
  std::string HeadingLine(int i) const;  // 1..3
  uint8_t MenuStyle() const { return menu_style_.value_or(Byte(header::kMenuStyle)); }
  void SetMenuStyle(uint8_t style) { menu_style_ = style; }
  int MenuCount() const;                // 0..56
  std::string MenuTitle(int i) const;   // 1..56
  // Cut to the capacity, as a stored title would be.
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
  explicit BookImage(const uint8_t* viewed) : viewed_(viewed) {}

  // An owned image always holds kImageSize bytes, so an empty one means a view.
  const uint8_t* Data() const { return owned_.empty() ? viewed_ : owned_.data(); }
  uint8_t* Writable() { return owned_.empty() ? nullptr : owned_.data(); }

  std::vector<uint8_t> owned_;
  const uint8_t* viewed_ = nullptr;
  std::optional<uint8_t> scheme_number_;
  std::optional<uint8_t> menu_style_;
  std::array<std::optional<std::string>, kMaxMenuTitles> menu_titles_;
};

}  // namespace quire
