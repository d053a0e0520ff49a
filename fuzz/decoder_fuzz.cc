// Feeds images made from random bytes through every decoder operation for every line. The input
// is read as a few header fields, a LineTable and text copied to both ends of each chunk, so that
// short inputs already reach lines cut by a chunk end and offsets past it. Any read outside the
// image is caught by the sanitizers; a broken promise of the decoder aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/image_builder.h"
#include "book/image_check.h"
#include "book/line_decoder.h"

namespace quire {
namespace {

// Reads the input front to back; past its end every byte is 0.
class Input {
 public:
  explicit Input(std::span<const uint8_t> data) : data_(data) {}
  uint8_t Byte() { return at_ < data_.size() ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  std::span<const uint8_t> Rest() const { return data_.subspan(std::min(at_, data_.size())); }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

void Require(bool promise) {
  if (!promise) std::abort();
}

// Carriage returns fill each chunk between the two copies of the text, which keeps lines short.
std::vector<uint8_t> ChunkBytes(std::span<const uint8_t> text) {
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

BookImage ImageFrom(Input& input) {
  const int lines = input.Byte() % 64 + 1;
  uint8_t fields[5];
  for (uint8_t& field : fields) field = input.Byte();
  const uint8_t sections = input.Byte() % 8;
  uint8_t starts[8];
  for (size_t i = 0; i < sections; ++i) starts[i] = input.Byte();
  uint16_t offsets[64];
  for (int line = 0; line < lines; ++line) {
    // Mostly offsets into the text, now and then one at or past the chunk end.
    const uint16_t raw = input.Word();
    offsets[line] = (raw & 0x8000) ? static_cast<uint16_t>(kChunkSize - 64 + (raw & 0x7F)) : (raw & 0xFF);
  }
  BookImage image(ChunkBytes(input.Rest()));
  image.SetWord(header::kLineCount, static_cast<uint16_t>(lines));
  for (size_t k = 0; k < 3; ++k) image.SetWord(header::kChunkLimits + 2 * k, fields[k]);
  image.SetByte(header::kPackedTextFlag, fields[3] & 1);
  image.SetByte(header::kMarginWidth, fields[4]);
  image.SetByte(header::kSectionCount, sections);
  for (size_t i = 0; i < sections; ++i) image.SetWord(header::kSectionTable + 2 * (i + 1), starts[i]);
  for (int line = 1; line <= lines; ++line) {
    image.SetWord(header::kLineTable + 2 * static_cast<size_t>(line), offsets[line - 1]);
  }
  return image;
}

void DecodeEveryLine(BookImage& image) {
  Book book(image);
  LineDecoder decoder(book);
  for (uint16_t line = 0; line <= book.LineCount() + 1; ++line) {
    for (const bool keep : {false, true}) Require(decoder.BuildPlainLine(line, keep).size() <= 255);
    const ScreenStartResult start = decoder.ScreenStart(line);
    const size_t limit = std::max(start.position, kChunkSize);
    for (const int offset : {1, 7, 80, 193}) {
      const SkipResult skip =
          decoder.SkipColumns(start.position, start.kind, start.marked, start.start_column, offset, 0x07);
      Require(skip.position <= limit);
    }
    size_t position = start.position;
    while (decoder.ByteAt(position) != kCarriageReturn) {
      if (!decoder.DecodeCell(position, start.kind, 0x07)) break;
      decoder.ApplyRepeatTab();
      Require(position <= kChunkSize);
    }
    book.SectionStartOf(line);
    book.SectionEndOf(line);
  }
  book.PadMenuTitles();
  CheckImage(image);
}

// Whatever the builder accepts, the checker must pass.
void BuildFromLines(std::span<const uint8_t> text) {
  ImageBuilder builder;
  std::string line;
  for (const uint8_t b : text) {
    if (b == kCarriageReturn) {
      if (builder.LineCount() % 5 == 0) builder.StartSection("s");
      builder.AddLine(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  builder.AddLine(line);
  const ImageBuilder::Result result = builder.Build();
  if (result.ok) Require(CheckImage(result.image).empty());
}

}  // namespace
}  // namespace quire

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::Input input({data, size});
  quire::BookImage image = quire::ImageFrom(input);
  quire::DecodeEveryLine(image);
  quire::BuildFromLines({data, size});
  return 0;
}
