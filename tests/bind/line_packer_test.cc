#include "bind/line_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bind/source_parser.h"
#include "book/book.h"
#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "book/phrase_table.h"
#include "search/folded_lines.h"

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

// The columns the whole line takes on an unpanned row as wide as it needs: a plain line's margin
// and the characters it shows, a cell line's cells (a repeated tab 8).
int Columns(const ScreenStartResult& start, const std::string& screen) {
  if (start.kind == LineKind::PlainLine) return start.start_column + static_cast<int>(screen.size());
  int columns = 0;
  DecoderState state;
  for (size_t position = start.position; start.bytes[position] != kCarriageReturn;) {
    if (!LineDecoder::DecodeCell(start.bytes, position, start.kind, kTextAttr, state)) break;
    columns += LineDecoder::ApplyRepeatTab(state) ? 8 : 1;
  }
  return columns;
}

LineView ViewOf(LineDecoder& decoder, uint16_t line) {
  LineView view;
  view.plain = decoder.BuildPlainLine(line, true).text;
  const ScreenStartResult start = decoder.ScreenStart(line);
  view.kind = start.kind;
  if (start.kind == LineKind::PlainLine) view.screen = ScreenText(decoder, start);
  view.columns = Columns(start, view.screen);
  return view;
}

// The whole book's text as the find searches it.
std::string FoundText(LineDecoder& decoder) {
  FoldedLines folded(decoder);
  folded.Build(1, decoder.book().LineCount());
  return std::string(folded.Text());
}

// Every line reads the same in a packed book as in an unpacked one: on the screen, in the plain
// text that the file output and the printer send, and in the text the find searches.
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
  EXPECT_EQ(FoundText(pack), FoundText(plain));
}

// What a packed plain line's bytes stand for.
std::string Unpacked(std::string_view packed) {
  std::string text;
  for (const char c : packed) {
    const auto b = static_cast<uint8_t>(c);
    text += IsPhraseCode(b) ? std::string(PhraseFor(b)) : std::string(1, c);
  }
  return text;
}

// The fewest bytes any way of writing `text` with the phrases takes, found by trying every way.
size_t FewestByTryingAll(std::string_view text) {
  if (text.empty()) return 0;
  size_t fewest = 1 + FewestByTryingAll(text.substr(1));
  for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
    const std::string_view phrase = PhraseFor(static_cast<uint8_t>(code));
    if (text.starts_with(phrase))
      fewest = std::min(fewest, 1 + FewestByTryingAll(text.substr(phrase.size())));
  }
  return fewest;
}

TEST(LinePackerTest, GreedyPackingTakesTheLongestPhraseAtEachPlace) {
  const LinePacker packer;
  EXPECT_EQ(packer.PackGreedily(" the "), "\x84");
  // " will " is one code, blanks included; "the" is the code for "th" and a plain "e".
  EXPECT_EQ(packer.PackGreedily("I will the"), std::string("I\x7F") + "\xE0" "e");
  EXPECT_EQ(packer.PackGreedily("xyz"), "xyz");
}

TEST(LinePackerTest, PacksWithFewerBytesThanTheLongestMatchWhereThereAreFewer) {
  const LinePacker packer;
  // The longest match takes " to " and leaves "the other": "th", "e ", "other"; the fewest take
  // " to", " the ", "other". Likewise "th", "e ", "re", "s", "t ", "o", "f", " it" against "t",
  // "he ", "r", "es", "t", " of ", "it".
  EXPECT_EQ(packer.PackGreedily(" to the other"), "\x98\xE0\xDE\x95");
  EXPECT_EQ(packer.Pack(" to the other"), "\xCD\x84\x95");
  EXPECT_EQ(packer.PackGreedily("the rest of it").size(), 8u);
  EXPECT_EQ(packer.Pack("the rest of it").size(), 7u);
  EXPECT_EQ(Unpacked(packer.Pack("the rest of it")), "the rest of it");
  EXPECT_EQ(packer.Pack(" the "), "\x84");
  EXPECT_EQ(packer.Pack("xyz"), "xyz");
}

// Short lines of the characters the phrases are made of, so that many phrases overlap.
TEST(LinePackerTest, TakesTheFewestBytesOnShortRandomLines) {
  const std::string alphabet = " theinagorsdl,.T";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<size_t> length(1, 11);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  const LinePacker packer;
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    for (size_t n = length(random); n > 0; --n) line += alphabet[pick(random)];
    const std::string packed = packer.Pack(line);
    ASSERT_EQ(Unpacked(packed), line);
    ASSERT_EQ(packed.size(), FewestByTryingAll(line)) << "\"" << line << "\"";
    ASSERT_LE(packed.size(), packer.PackGreedily(line).size()) << "\"" << line << "\"";
  }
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
        // The "]" right after the colon is the command's: the marker, as the reader hides it, runs
        // to the second "]".
        KeptLine{"BracketRightAfterTheColon", "[X:]the]the rest", "[X:]the]" + LinePacker().Pack("the rest")},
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
      "[X:]a]x and the rest",
      "[X:]the]the rest",
      "[X no close, so the line is hidden",
      "caf\x82 and the others",
      "\x01 a smile at the start",
      "\x1B\x1E the stored screen",
      std::string("\0 the numeric line", 18),
      "ending in the middle of a phrase: th",
      "                                   many blanks",
  });
}

std::vector<std::string> GuideLines() {
  std::ifstream file(QUIRE_GUIDE_SOURCE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const ParseResult parsed = ParseBookSource(text.str());
  EXPECT_TRUE(parsed.ok) << parsed.error.message;
  std::vector<std::string> lines;
  for (const SourceLine& line : parsed.book.lines) lines.push_back(line.bytes);
  return lines;
}

TEST(LinePackerTest, TheGuideReadsTheSamePacked) { ExpectSameReading(GuideLines()); }

TEST(LinePackerTest, NoLineOfTheGuideTakesMoreBytesThanByTheLongestMatch) {
  const LinePacker packer;
  size_t fewest = 0;
  size_t greedy = 0;
  for (const std::string& line : GuideLines()) {
    const size_t packed = packer.Pack(line).size();
    EXPECT_LE(packed, packer.PackGreedily(line).size()) << "\"" << line << "\"";
    fewest += packed;
    greedy += packer.PackGreedily(line).size();
  }
  EXPECT_LT(fewest, greedy);
}

}  // namespace
}  // namespace quire
