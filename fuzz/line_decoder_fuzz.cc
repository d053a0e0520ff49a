// Feeds images made from random bytes (raw_image.h) through every decoder operation for every
// line: the screen start, the pan walk at every column offset the reader can reach, the cell walk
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

namespace quire::fuzz {
namespace {

constexpr int kMaxColumnOffset = 193;  // the furthest the reader pans

// A pan by more columns walks on from where a pan by fewer stopped, so both the position and the
// column only grow with the offset.
void CheckPanWalks(const LineDecoder& decoder, const ScreenStartResult& start) {
  // Positions count from the line's first byte; its bytes run to the chunk's end.
  const size_t limit = std::max(start.position, start.bytes.Rest().size());
  SkipResult shorter{start.position, start.start_column, false, 0};
  for (int offset = 1; offset <= kMaxColumnOffset; ++offset) {
    DecoderState state;
    const SkipResult skip = decoder.SkipColumns(start, offset, 0x07, state);
    Require(skip.position <= limit, "the pan walk stays inside its chunk");
    if (skip.ended) {
      Require(start.bytes[skip.position] == kCarriageReturn, "an ended walk stops on the carriage return");
    } else {
      Require(skip.column > offset, "a walk that did not end passed the offset");
    }
    Require(skip.position >= shorter.position && skip.column >= shorter.column,
            "a longer pan walks at least as far as a shorter one");
    shorter = skip;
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
      Require(decoder.BuildPlainLine(line, keep).text.size() <= 255, "plain text holds at most 255 characters");
    }
    // Lines 0 and LineCount + 1 are outside what the reader asks for; they must still be safe.
    const ScreenStartResult start = decoder.ScreenStart(line);
    CheckPanWalks(decoder, start);
    CheckCellWalk(start);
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
