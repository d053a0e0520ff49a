// The image check over arbitrary images: a base image, either one with random tables
// (raw_image.h) or a book built from the input's lines, with a few bytes anywhere in it changed
// by the input. The check must never crash, and an image it accepts must then be read without
// any read outside it: a whole reader draws it (pages, pans, the bars, the menu and the
// information window) and searches it, on the in-memory terminal.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"
#include "book/image_builder.h"
#include "book/image_check.h"
#include "fuzz/checked_terminal.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/raw_image.h"

namespace quire::fuzz {
namespace {

constexpr int kMaxPokes = 16;

// Bursts of keys that show every part of the book the reader reads: the first section from the
// menu, pages to the end and back, pans, a find over the whole book and one over a section with
// their repeats, the information window, the menu again and the next colour scheme; a resize to
// a tall screen halfway. Few bursts, since each ends in a frame.
constexpr std::string_view kTour[] = {
    "\r",
    "\x1b[6~\x1b[6~\x1b[F\x1b[B\x1b[5~\x1b[C\x1b[C\t\t\x1b[Z\x1b[A",
    "fe\rgrr",
    "\x1b[Hf\x7f" "a\rlr",
    "i ",
    "m\x1b[B\r",
    "\x1b" "c\x1b[D\x1b[1;5C\x1b[6~",
};

BookImage BuiltImage(Input& input) {
  ImageBuilder builder;
  builder.SetPackedTextFlag(input.Byte() & 1);
  builder.SetMarginWidth(static_cast<uint8_t>(input.Between(0, 80)));
  std::string line;
  for (const uint8_t b : input.Take(input.Left())) {
    if (b != '\n') {
      line.push_back(static_cast<char>(b == kCarriageReturn ? 0x0E : b));
      continue;
    }
    if (builder.LineCount() % 4 == 0) builder.StartSection(line);
    builder.AddLine(line);
    line.clear();
  }
  builder.AddLine(line);
  ImageBuilder::Result built = builder.Build();
  return built.ok ? std::move(built.image) : BookImage();
}

struct Poke {
  size_t offset;
  uint8_t value;
};

// Half of the changes go into the header, where the tables are.
std::vector<Poke> ReadPokes(Input& input) {
  std::vector<Poke> pokes(static_cast<size_t>(input.Between(0, kMaxPokes)));
  for (Poke& poke : pokes) {
    const bool header = input.Bit();
    const size_t at = header ? input.Word() % kHeaderSize
                             : (input.Word() | static_cast<size_t>(input.Byte()) << 16) % kImageSize;
    poke = {at, input.Byte()};
  }
  return pokes;
}

std::vector<testing::ScriptStep> TourSteps() {
  std::vector<testing::ScriptStep> steps;
  for (size_t i = 0; i < std::size(kTour); ++i) {
    if (i == std::size(kTour) / 2) steps.push_back({"", TerminalSize{80, 50}});
    steps.push_back({std::string(kTour[i]), std::nullopt});
  }
  return steps;
}

void TourTheBook(BookImage& image, bool render) {
  static const std::vector<testing::ScriptStep> kSteps = TourSteps();
  size_t next = 0;
  const auto script = [&next]() -> std::optional<testing::ScriptStep> {
    if (next == kSteps.size()) return std::nullopt;
    return kSteps[next++];
  };
  std::optional<TerminalCaps> caps;
  if (render) caps = CapsOf(0);
  CheckedTerminal terminal({80, 25}, 16, script, caps);
  RunCheckedReader(terminal, image);
}

void Check(Input& input) {
  const uint8_t choice = input.Byte();
  const std::vector<Poke> pokes = ReadPokes(input);
  const BookImage base = (choice & 1) ? BuiltImage(input) : RawImage(input);
  std::vector<uint8_t> bytes(base.Bytes().begin(), base.Bytes().end());
  for (const Poke& poke : pokes) bytes[poke.offset] = poke.value;
  BookImage image(bytes);
  if (!CheckImage(image).empty()) return;  // refused, with a reason
  TourTheBook(image, (choice & 2) != 0);
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Input input({data, size});
  quire::fuzz::Check(input);
  return 0;
}
