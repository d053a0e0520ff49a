// Feeds images made from random bytes (raw_image.h) through every decoder operation for every
// line: the screen start, the row's walk at every column offset the reader can reach, the cell walk
// and the plain text with and without markup. Any read outside the image is caught by the
// sanitizers; a broken promise of the decoder aborts. The same bytes, read as lines, go through
// the builder: whatever it accepts, the checker must pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "book/book.h"
#include "book/image_builder.h"
#include "book/image_check.h"
#include "book/line_decoder.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/raw_image.h"
#include "viewer/row_layout.h"

namespace quire::fuzz {
namespace {

constexpr int kMaxColumnOffset = 193;  // the furthest the reader pans

// The pan is part of a row's one walk: at every offset the whole line is decoded and leaves the
// same state, and the cells that show characters of the plain text show them in order.
void CheckPanWalks(const LineDecoder& decoder, uint16_t line) {
  const DecoderState panned = LayOutRow(decoder, line, {.column_offset = 1}, {}).state;
  for (int offset = 1; offset <= kMaxColumnOffset; ++offset) {
    const RowLayout layout = LayOutRow(decoder, line, {.column_offset = offset}, {});
    Require(layout.state == panned, "the state after a panned row does not depend on the offset");
    int last = 0;
    for (const uint16_t position : layout.text_positions) {
      if (position == 0) continue;
      Require(position > last, "the row shows the plain text in order");
      last = position;
    }
  }
}

void CheckCellWalk(const ScreenStartResult& start) {
  size_t position = start.position;
  DecoderState state;
  while (start.bytes[position] != kCarriageReturn) {
    if (!LineDecoder::DecodeCell(start.bytes, position, start.kind, 0x07, state)) break;
    LineDecoder::ApplyRepeatTab(state);
    Require(position <= std::max(start.position, start.bytes.Rest().size()), "the cell walk stays inside its chunk");
  }
}

void DecodeEveryLine(BookImage& image) {
  Book book(image);
  LineDecoder decoder(book);
  for (uint16_t line = 0; line <= book.LineCount() + 1; ++line) {
    for (const bool keep : {false, true}) {
      Require(decoder.BuildPlainLine(line, keep).text.size() <= 255,
              "plain text holds at most 255 characters");
    }
    // Lines 0 and LineCount + 1 are outside what the reader asks for; they must still be safe.
    CheckPanWalks(decoder, line);
    CheckCellWalk(decoder.ScreenStart(line));
    book.SectionStartOf(line);
    book.SectionEndOf(line);
  }
  book.PadMenuTitles();
  CheckImage(image);
}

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
  if (result.ok) Require(CheckImage(result.image).empty(), "the checker passes what the builder built");
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Input input({data, size});
  quire::BookImage image = quire::fuzz::RawImage(input);
  quire::fuzz::DecodeEveryLine(image);
  quire::fuzz::BuildFromLines({data, size});
  return 0;
}
