#include "bind/line_packer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bind/source_parser.h"
#include "book/book.h"
#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "book/phrase_table.h"

namespace quire {
namespace {

constexpr uint8_t kTextAttr = 0x07;

BookImage ImageOf(const std::vector<std::string>& lines, bool packed) {
  ImageBuilder builder;
  builder.SetPackedTextFlag(packed ? 1 : 0);
  for (const std::string& line : lines) builder.AddLine(line);
  ImageBuilder::Result built = builder.Build();
  EXPECT_TRUE(built.ok) << built.error;
  return built.image;
}

// What the reader makes of one line of a book, as far as packing may change it.
struct LineView {
  LineKind kind = LineKind::PlainLine;
  std::string plain;   // BuildPlainLine with the markup kept
  std::string screen;  // the characters the screen shows, from ScreenStart on
  int columns = 0;     // the screen columns the whole line takes

  bool operator==(const LineView&) const = default;
};

// The characters a plain line shows, walked byte by byte as the page drawing does.
std::string ScreenText(LineDecoder& decoder, const ScreenStartResult& start) {
  std::string shown;
  const bool marked = start.marked;
  size_t position = start.position;
  for (uint8_t b = start.bytes[position]; b != 0x0D; b = start.bytes[++position]) {
    if (decoder.Packed() && !marked && IsPhraseCode(b)) shown += PhraseFor(b);
    else if (b == kTab) shown += std::string(8, ' ');
    else if (!IsMarkupCode(b) && b != kTilde) shown += static_cast<char>(b);
  }
  return shown;
}

LineView ViewOf(LineDecoder& decoder, uint16_t line) {
  LineView view;
  view.plain = decoder.BuildPlainLine(line, true);
  const ScreenStartResult start = decoder.ScreenStart(line);
  view.kind = start.kind;
  if (start.kind == LineKind::PlainLine) view.screen = ScreenText(decoder, start);
  // Skipping past the end of the line walks all of it and counts its columns.
  const int past_the_end = 100000;
  view.columns = decoder.SkipColumns(start, past_the_end, kTextAttr).column;
  return view;
}

// Every line reads the same in a packed book as in an unpacked one.
void ExpectSameReading(const std::vector<std::string>& lines) {
  const LinePacker packer;
  std::vector<std::string> packed;
  for (const std::string& line : lines) packed.push_back(packer.Pack(line));
  BookImage plain_image = ImageOf(lines, false);
  BookImage packed_image = ImageOf(packed, true);
  Book plain_book(plain_image);
  Book packed_book(packed_image);
  LineDecoder plain(plain_book);
  LineDecoder pack(packed_book);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto line = static_cast<uint16_t>(i + 1);
    EXPECT_EQ(ViewOf(pack, line), ViewOf(plain, line)) << "line " << line << ": \"" << lines[i] << "\"";
  }
}

TEST(LinePackerTest, TakesTheLongestPhraseAtEachPlace) {
  const LinePacker packer;
  EXPECT_EQ(packer.Pack(" the "), "\x84");
  // " will " is one code, blanks included; "the" is the code for "th" and a plain "e".
  EXPECT_EQ(packer.Pack("I will the"), std::string("I\x7F") + "\xE0" "e");
  EXPECT_EQ(packer.Pack("xyz"), "xyz");
}

TEST(LinePackerTest, PackingShortensOrdinaryProse) {
  const LinePacker packer;
  const std::string prose = "The reader and the book are one file, and you can have it with you.";
  EXPECT_LT(packer.Pack(prose).size(), prose.size() * 3 / 4);
}

struct KeptLine {
  const char* name;
  std::string line;
  std::string stored;
};

void PrintTo(const KeptLine& k, std::ostream* os) { *os << ::testing::PrintToString(std::string(k.name)); }

class KeptLineTest : public ::testing::TestWithParam<KeptLine> {};

TEST_P(KeptLineTest, IsStoredAsTheReaderNeedsIt) {
  EXPECT_EQ(LinePacker().Pack(GetParam().line), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, KeptLineTest,
    ::testing::Values(
        KeptLine{"Empty", "", ""},
        KeptLine{"EscLine", "\x1B\x1E the cat", "\x1B\x1E the cat"},
        KeptLine{"NulLine", std::string("\0 the cat", 9), std::string("\0 the cat", 9)},
        KeptLine{"RawHighByte", "caf\x82 the", "\x01" "caf\x82 the"},
        KeptLine{"LeadingMark", "\x01 the", "\x01\x01 the"},
        KeptLine{"ScreenOnlyMark", "-C- the ", "-C-\x84"},
        KeptLine{"ProgramMarker", "[X:ed the]the rest", "[X:ed the]" + LinePacker().Pack("the rest")},
        KeptLine{"MarkerWithoutClose", "[X:ed the", "[X:ed the"},
        KeptLine{"MarkerAfterScreenOnly", "-C-[X the", "-C-[X\x97"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinePackerTest, PackedLinesReadAsTheUnpackedOnes) {
  ExpectSameReading({
      "",
      "The time is come for the rest of you, and the others are here.",
      "\tthe\ttab and the~tilde~ stay where they are",
      "\x06 the \x05 emphasis \x03 you \x04 and \x10 them \x11",
      "-C- the screen only line",
      "-C-[X:prog the]both prefixes",
      "[X:prog the] the marker stays whole",
      "[X no close, so the line is hidden",
      "caf\x82 and the others",
      "\x01 a smile at the start",
      "\x1B\x1E the stored screen",
      std::string("\0 the numeric line", 18),
      "ending in the middle of a phrase: th",
      "                                   many blanks",
  });
}

TEST(LinePackerTest, TheGuideReadsTheSamePacked) {
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const ParseResult parsed = ParseBookSource(text.str());
  ASSERT_TRUE(parsed.ok) << parsed.error.message;
  std::vector<std::string> lines;
  for (const SourceLine& line : parsed.book.lines) lines.push_back(line.bytes);
  ExpectSameReading(lines);
}

}  // namespace
}  // namespace quire
