/*
 * Checks that the lines written by NulLineOf and EscLineOf decode to the cells they were made
 * from. Decode puts one such line in a book of its own, runs LineDecoder over it as the screen
 * does and collects a character and an attribute for each cell. The fixed cases aim at bytes with
 * a meaning in the format, such as 00h, 09h, 0Dh and 1Bh, and at digits following them. The last
 * test does the same with random cells.
 */
#include "book/cell_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/line_decoder.h"
#include "tests/book/book_builders.h"

namespace quire {
namespace {

using testing::BuildBook;
using testing::Bytes;

constexpr uint8_t kTextAttr = 0x17;

// The cells a line is drawn as, from a book of that line alone, with the kind the screen reads.
struct Decoded {
  LineKind kind = LineKind::PlainLine;
  std::vector<ShownCell> cells;
  std::string plain;  // BuildPlainLine's text
};

// ScreenStart supplies the line's kind, its bytes and the position of the first cell; DecodeCell
// then moves the position on. A raw carriage return ends the loop, so a 0Dh meant as a character
// has to be written as a code, or the cells after it would be lost.
Decoded Decode(const std::string& line) {
  BookImage image = BuildBook({line});
  Book book(image);
  LineDecoder decoder(book);
  Decoded decoded;
  const ScreenStartResult start = decoder.ScreenStart(1);
  decoded.kind = start.kind;
  size_t position = start.position;
  // One state serves the whole line, because a colour set by an ESC holds for the cells that
  // follow it.
  DecoderState state;
  while (start.bytes[position] != kCarriageReturn) {
    if (!decoder.DecodeCell(start.bytes, position, start.kind, kTextAttr, state)) break;
    const bool repeat = decoder.ApplyRepeatTab(state);
    EXPECT_FALSE(repeat) << "a written line holds no RepeatTab";
    decoded.cells.push_back({state.CellChar, state.CellAttr});
  }
  decoded.plain = decoder.BuildPlainLine(1, true).text;
  return decoded;
}

std::string CharsOf(const std::vector<ShownCell>& cells) {
  std::string chars;
  for (const ShownCell& c : cells) chars += static_cast<char>(c.ch);
  return chars;
}

// Compares field by field, characters and attributes both, after ruling out lists of different
// length.
bool SameCells(const std::vector<ShownCell>& a, const std::vector<ShownCell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  }
  return true;
}

struct Chars {
  const char* name;
  // A std::string because some cases contain 00h, which would end a C string early.
  std::string chars;
};

void PrintTo(const Chars& k, std::ostream* os) { *os << k.name; }

class NulLineTest : public ::testing::TestWithParam<Chars> {};

// Every character comes back, in the text colour; the plain text is the characters, "~" and all
// (a blank for the codes below 20h, as for any cell).
TEST_P(NulLineTest, ShowsEveryCharacter) {
  const std::optional<std::string> line = NulLineOf(GetParam().chars);
  ASSERT_TRUE(line.has_value());
  const Decoded decoded = Decode(*line);
  EXPECT_EQ(decoded.kind, LineKind::NulLine);
  EXPECT_EQ(CharsOf(decoded.cells), GetParam().chars);
  for (const ShownCell& c : decoded.cells) EXPECT_EQ(c.attr, kTextAttr);
}

// Bytes with a meaning in the format must come out as plain characters. TabThenDigits puts "71"
// right behind a coded 09h, where the digits could be taken for part of its number. The empty case
// still has to decode as a NulLine, so its leading 00h must be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, NulLineTest,
    ::testing::Values(Chars{"Tilde", "cd ~/src"}, Chars{"ScreenOnlyMarkShown", "-C- not hidden"},
                      Chars{"MarkerShown", "[X11] forwarding"},
                      Chars{"EscGlyphFirst", Bytes({0x1B, 'b', 'a'})},
                      Chars{"CodeGlyphs", Bytes({'a', 0x03, 0x06, 0x10, 0x11, 0x05, 0x04})},
                      Chars{"TabByNumber", Bytes({'a', 0x09, 'b'})},
                      Chars{"TabThenDigits", Bytes({'a', 0x09, '7', '1'})},
                      Chars{"CarriageReturnAndNul", Bytes({'a', 0x0D, 0x00, '0', 0x00})},
                      Chars{"PackedLooking", Bytes({0x01, 0x84, 0xFF, 0x7F})}, Chars{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Its leading 00h and a code's two would read as one code.
TEST(NulLineTest, CannotStartWithACode) {
  for (const int first : {0x00, 0x09, 0x0D}) {
    EXPECT_EQ(NulLineOf(Bytes({first, 'a'})), std::nullopt) << first;
  }
}

TEST(NulLineTest, TakesOneByteMoreThanItsCharacters) {
  // Five characters become six bytes. The 00h is built separately because a literal starting with
  // it would convert to an empty string.
  EXPECT_EQ(NulLineOf("a ~ b"), std::string(1, '\0') + "a ~ b");
}

struct CellRun {
  const char* name;
  std::vector<ShownCell> cells;
};

void PrintTo(const CellRun& k, std::ostream* os) { *os << k.name; }

class EscLineTest : public ::testing::TestWithParam<CellRun> {};

TEST_P(EscLineTest, ShowsEveryCellInItsColour) {
  const Decoded decoded = Decode(EscLineOf(GetParam().cells));
  EXPECT_EQ(decoded.kind, LineKind::EscLine);
  EXPECT_TRUE(SameCells(decoded.cells, GetParam().cells)) << CharsOf(decoded.cells);
  // The plain text has one character per cell; the ESCs and attribute bytes add nothing to its
  // length.
  EXPECT_EQ(decoded.plain.size(), GetParam().cells.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscLineTest,
    ::testing::Values(
        CellRun{"TwoColours", {{'a', 0x07}, {'~', 0x0E}, {'b', 0x0E}, {'c', 0x07}}},
        // An attribute or a character whose byte would read as something else, as a code.
        CellRun{"AttributesThatAreCodes",
                {{'a', 0x00}, {'b', 0x0D}, {'5', 0x0D}, {'c', 0x09}, {'d', 0x1B}}},
        CellRun{"CharactersThatAreCodes",
                {{0x09, 0x07}, {'1', 0x07}, {0x00, 0x07}, {0x0D, 0x07}, {'2', 0x07}}},
        CellRun{"EscAsACharacter", {{'a', 0x07}, {0x1B, 0x07}, {0x1B, 0x07}, {'b', 0x07}}},
        CellRun{"DigitsAfterACodedAttribute", {{'4', 0x00}, {'2', 0x00}, {'x', 0x00}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EscLineTest, OneColourTakesOneEsc) {
  // The literal is split after 0Bh because a, b and c are hex digits and would otherwise be read
  // as part of the escape.
  EXPECT_EQ(EscLineOf(std::vector<ShownCell>{{'a', 0x0B}, {'b', 0x0B}, {'c', 0x0B}}), "\x1B\x0B" "abc");
  EXPECT_EQ(EscLineOf({}), "");
}

// Any cells at all: what is written reads back as the same cells.
TEST(EscLineTest, AnyCellsReadBack) {
  // The fixed seed repeats the same rounds on each run with a given standard library, so a
  // reported round number can be reproduced.
  std::mt19937 random(17);
  std::uniform_int_distribution<int> byte(0, 255);
  // Starts at 1 because cells[0] is read further down.
  std::uniform_int_distribution<int> length(1, 60);
  const uint8_t interesting[] = {0x00, 0x09, 0x0D, 0x1B, '0', '9', 0x07};
  for (int round = 0; round < 2000; ++round) {
    std::vector<ShownCell> cells(static_cast<size_t>(length(random)));
    for (ShownCell& c : cells) {
      // One draw both chooses the special byte and decides whether the character uses it. With 10
      // it does, and 10 % 7 = 3 picks 1Bh; with 200 the character is drawn anew, and the special
      // 200 % 7 = 4, '0', can still become the attribute.
      const int pick = byte(random);
      const uint8_t special = interesting[static_cast<size_t>(pick) % std::size(interesting)];
      c.ch = pick < 128 ? special : static_cast<uint8_t>(byte(random));
      // About a quarter of the attributes take the special byte. The others stay within 0 to 3, so
      // neighbouring cells often share a colour and runs occur.
      c.attr = byte(random) < 64 ? special : static_cast<uint8_t>(byte(random) % 4);
    }
    const std::string line = EscLineOf(cells);
    ASSERT_TRUE(SameCells(Decode(line).cells, cells)) << round;
    // NulLineOf gives no line for these three first characters, and its result is dereferenced
    // below without a check.
    if (cells[0].ch != 0x00 && cells[0].ch != 0x09 && cells[0].ch != 0x0D) {
      std::string chars = CharsOf(cells);
      ASSERT_EQ(CharsOf(Decode(*NulLineOf(chars)).cells), chars) << round;
    }
  }
}

}  // namespace
}  // namespace quire
