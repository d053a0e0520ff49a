/*
 * Tests how stored book lines become screen cells and plain text. A fixture builds an image and
 * reads it through a Book and a LineDecoder: ScreenStart finds the first shown byte and the line
 * kind, then DecodeCell and ApplyRepeatTab turn bytes into cells while a DecoderState carries the
 * previous character and attribute along. BuildPlainLine gives a line as text of at most 255 bytes
 * and hands back the state for the next line. Further tests use images with bad offsets, missing
 * carriage returns or random bytes, and the last ones check the phrase table used for packed
 * lines.
 */
#include "book/line_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "book/phrase_table.h"
#include "tests/book/book_builders.h"

namespace quire {
namespace {

using testing::BookOptions;
using testing::BuildBook;
using testing::Bytes;

// Passed to DecodeCell as the text attribute. The NulLine cases expect it in their cells, while
// EscLines bring attributes of their own.
constexpr uint8_t kTextAttr = 0x07;
constexpr int kCr = 0x0D;

struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// Prints both bytes as numbers, since a uint8_t goes to a stream as a character and many of the
// values here are control codes.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "{" << static_cast<int>(c.ch) << ", " << static_cast<int>(c.attr) << "}";
}

// A book of the given lines with a decoder over it.
class DecoderTest : public ::testing::Test {
 protected:
  // Replaces the image under the existing book_ and decoder_, which then read the new lines.
  // state_ is not reset, so a second Load in one test would start from the old state.
  void Load(const std::vector<std::string>& lines, BookOptions options = {}) {
    image_ = BuildBook(lines, options);
  }

  // The cells of an EscLine or NulLine, walked the way a row is drawn: a RepeatTab gives PrevChar
  // 8 times in the cell's attribute.
  std::vector<Cell> Cells(uint16_t line) {
    // The start position skips hidden prefixes, and the kind tells DecodeCell which set of byte
    // rules applies.
    const ScreenStartResult start = decoder_.ScreenStart(line);
    size_t position = start.position;
    std::vector<Cell> cells;
    // The loop tests the stored byte, not the decoded one, so a character 0Dh written as a number
    // does not end the line.
    while (start.bytes[position] != kCarriageReturn) {
      // False means that the line ended before a whole cell was read, so there is nothing to add.
      if (!decoder_.DecodeCell(start.bytes, position, start.kind, kTextAttr, state_)) break;
      // This has to follow each DecodeCell: it decides whether a 09h is a RepeatTab and otherwise
      // makes the new character the PrevChar for later tabs.
      const bool repeat = decoder_.ApplyRepeatTab(state_);
      const uint8_t ch = repeat ? state_.PrevChar : state_.CellChar;
      cells.insert(cells.end(), repeat ? 8 : 1, Cell{ch, state_.CellAttr});
    }
    // Kept so that tests can check where the walk stopped, which the cells alone do not show.
    last_position_ = position;
    return cells;
  }

  // Members are initialised in the order they are declared, so the image must come before the book
  // and the book before the decoder.
  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
  DecoderState state_;  // carried from walk to walk, as down the rows of a page
  size_t last_position_ = 0;
};

std::vector<Cell> Repeat(Cell cell, int n) { return std::vector<Cell>(static_cast<size_t>(n), cell); }

std::vector<Cell> Join(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ReadNumber, on a NulLine whose second byte starts the numeric code.
struct NumberCase {
  std::string digits;
  uint8_t value;
};

// Named by the digits, or by how many there are when they are many.
std::string NameOf(const NumberCase& c) {
  // Names must be unique and free of odd characters. Up to 12 digits are used as they are, so 300
  // gives "300_is_44"; 200 nines give "200_digits_is_0" and an empty run "no_digits_is_0".
  const std::string digits = c.digits.empty()        ? "no_digits"
                             : c.digits.size() > 12 ? std::to_string(c.digits.size()) + "_digits"
                                                    : c.digits;
  return digits + "_is_" + std::to_string(c.value);
}
void PrintTo(const NumberCase& c, std::ostream* os) { *os << NameOf(c); }

class ReadNumberTest : public DecoderTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ReadNumberTest, GivesTheRunModulo256OrZero) {
  const NumberCase& c = GetParam();
  // Byte 0 makes the line a NulLine, bytes 1 and 2 are the two NULs that open the number, and the
  // digits start at 3. The "x" ends the run before the carriage return does.
  Load({Bytes({0x00, 0x00, 0x00}) + c.digits + "x"});
  decoder_.ScreenStart(1);
  size_t position = 1;
  // Cleared first so that the check below shows ReadNumber itself setting it, also when there are
  // no digits.
  state_.FromNumber = false;
  EXPECT_EQ(decoder_.ReadNumber(book_.Line(1), position, state_), c.value);
  EXPECT_TRUE(state_.FromNumber);
  // The position moves past the whole run even when its value is too large: 200 digits end at 203.
  EXPECT_EQ(position, 3 + c.digits.size()) << "the run ends at the first byte that is not a digit";
}

// Runs up to 2147483647 are taken modulo 256, so 300 gives 44 and 2147483647 gives 255. Larger
// runs give 0: 99999999999 modulo 256 would be 255, so its 0 shows that the overflow rule applies
// and not the modulo.
INSTANTIATE_TEST_SUITE_P(Cases, ReadNumberTest,
                         ::testing::Values(NumberCase{"65", 65}, NumberCase{"300", 44}, NumberCase{"0", 0},
                                           NumberCase{"", 0}, NumberCase{"256", 0}, NumberCase{"00007", 7},
                                           NumberCase{"2147483647", 255}, NumberCase{"2147483648", 0},
                                           NumberCase{"99999999999", 0}, NumberCase{std::string(200, '9'), 0},
                                           NumberCase{std::string("1").append(40, '0'), 0}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(DecoderTest, NumberRunStopsAtTheCarriageReturn) {
  // The second line starts with digits right after the carriage return. A run that read on would
  // take them in and not give 66.
  Load({Bytes({0x00, 0x00, 0x00, '6', '6'}), "77"});
  decoder_.ScreenStart(1);
  size_t position = 1;
  EXPECT_EQ(decoder_.ReadNumber(book_.Line(1), position, state_), 66);
  // Offset 5 is the carriage return itself, left unread so that the caller's walk ends there.
  EXPECT_EQ(position, 5u);
}

// Cells of NulLines and EscLines.
struct CellCase {
  const char* name;
  std::string line;
  std::vector<Cell> cells;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellsTest : public DecoderTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellsTest, DecodesToTheseCells) {
  const CellCase& c = GetParam();
  Load({c.line});
  // No case expects 0x55, so a cell that took a leftover attribute instead of the line's own would
  // show up.
  state_.LastAttr = 0x55;
  EXPECT_EQ(Cells(1), c.cells);
  // This holds for lines cut off inside a code as well, so a caller may rely on it to find the end
  // of the line.
  EXPECT_EQ(book_.Line(1)[last_position_], kCarriageReturn) << "the walk ends on the carriage return";
}

const Cell kA{'A', kTextAttr};

// In a NulLine two NULs and a run of digits give a character by number, and a lone NUL gives no
// cell. The first NUL of the line can already open such a pair: 00 00 '9' is character 9. In the
// first case 'A', the number 65 and eight repeats from the tab make 10 cells.
INSTANTIATE_TEST_SUITE_P(
    Nul, CellsTest,
    ::testing::Values(
        CellCase{"RepeatTabRepeatsANumberedChar", Bytes({0x00, 'A', 0x00, 0x00, '6', '5', 0x09}),
                 Repeat(kA, 10)},
        CellCase{"NumberedTabIsACharacter", Bytes({0x00, 0x00, '9'}), {{0x09, kTextAttr}}},
        CellCase{"EmptyLine", Bytes({0x00}), {}},
        CellCase{"LoneNulBeforeCrEndsTheLine", Bytes({0x00, 'A', 0x00}), {kA}},
        CellCase{"LoneNulsArePassedOver", Bytes({0x00, 'A', 0x00, 'B'}), {kA, {'B', kTextAttr}}},
        CellCase{"NumberedCrIsACharacter", Bytes({0x00, 0x00, '1', '3', 'A'}), {{0x0D, kTextAttr}, kA}},
        CellCase{"EmptyNumberIsNul", Bytes({0x00, 0x00, 0x00, 'A'}), {{0x00, kTextAttr}, kA}},
        CellCase{"NumberAtTheEnd", Bytes({0x00, 'A', 0x00, 0x00}), {kA, {0x00, kTextAttr}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In an EscLine, ESC brings an attribute, raw or as a number, and later cells keep it: number 79
// is 4Fh. A number without ESC before a character is an attribute too (31 is 1Fh), but right after
// an ESC attribute it is the character, so 66 gives 'B'. A tab after a numbered attribute stays a
// character, because the number left FromNumber set. Unlike in a NulLine, a lone NUL is a
// character here.
INSTANTIATE_TEST_SUITE_P(
    Esc, CellsTest,
    ::testing::Values(
        CellCase{"OwnAndNumberedAttributes",
                 Bytes({0x1B, 0x1E, 'H', 'i', 0x1B, 0x00, 0x00, '7', '9', '!'}),
                 {{'H', 0x1E}, {'i', 0x1E}, {'!', 0x4F}}},
        CellCase{"NumberWithoutEscIsTheAttribute",
                 Bytes({0x1B, 0x1E, 'A', 0x00, 0x00, '3', '1', 'Z', 'b'}),
                 {{'A', 0x1E}, {'Z', 0x1F}, {'b', 0x1F}}},
        CellCase{
            "NumberedCharacterAfterEscAttribute", Bytes({0x1B, 0x1E, 0x00, 0x00, '6', '6'}), {{'B', 0x1E}}},
        CellCase{"NumberedAttributeAndCharacter",
                 Bytes({0x1B, 0x00, 0x00, '3', '0', 0x00, 0x00, '9'}),
                 {{0x09, 0x1E}}},
        CellCase{"RepeatTabInLastAttr", Bytes({0x1B, 0x1E, 'x', 0x09}),
                 Join({{'x', 0x1E}}, Repeat({'x', 0x1E}, 8))},
        CellCase{"TabWithANumberedAttributeIsNoRepeatTab",
                 Bytes({0x1B, 0x1E, 'x', 0x00, 0x00, '3', '0', 0x09}),
                 {{'x', 0x1E}, {0x09, 0x1E}}},
        CellCase{"EndsInEsc", Bytes({0x1B, 0x1E, 'A', 0x1B}), {{'A', 0x1E}}},
        CellCase{"EndsInEscAndAttribute", Bytes({0x1B, 0x1E, 'A', 0x1B, 0x20}), {{'A', 0x1E}}},
        CellCase{"EscAndNulAttributeOnly", Bytes({0x1B, 0x00}), {}},
        CellCase{"EscAndNumberOnly", Bytes({0x1B, 0x00, 0x00, '4'}), {}},
        CellCase{"LoneNulIsTheCharacterNul", Bytes({0x1B, 0x1E, 'A', 0x00}), {{'A', 0x1E}, {0x00, 0x1E}}},
        CellCase{"RawEscAttributeNul", Bytes({0x1B, 0x00, 'A'}), {{'A', 0x00}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, NumberedAttributeBecomesLastAttr) {
  Load({Bytes({0x1B, 0x1E, 'A', 0x00, 0x00, '3', '1', 'Z'})});
  Cells(1);
  // Number 31 is 1Fh. It replaces the 1Eh set by ESC, so the cells that follow use the new
  // attribute.
  EXPECT_EQ(state_.LastAttr, 0x1F);
}

TEST_F(DecoderTest, CellCutShortLeavesThePositionOnTheCarriageReturn) {
  Load({Bytes({0x1B, 0x1E, 'A', 0x1B, 0x1F})});
  decoder_.ScreenStart(1);
  // Offset 3 is the second ESC. Its attribute is at 4 and the carriage return at 5, so no
  // character is left for the cell.
  size_t position = 3;
  EXPECT_FALSE(decoder_.DecodeCell(book_.Line(1), position, LineKind::EscLine, kTextAttr, state_));
  EXPECT_EQ(position, 5u);
}

TEST_F(DecoderTest, PrevCharCarriesIntoTheNextLine) {
  Load({Bytes({0x00, 'q'}), Bytes({0x00, 0x09})});
  Cells(1);
  EXPECT_EQ(Cells(2), Repeat({'q', kTextAttr}, 8));
}

TEST_F(DecoderTest, ApplyRepeatTabClearsFromNumber) {
  state_.CellChar = 0x09;
  state_.FromNumber = true;
  state_.PrevChar = 'z';
  // The 09h came from a number, so it counts as an ordinary character: it becomes PrevChar, and
  // the flag is used up. Without that reset the next real tab would be taken for a character as
  // well.
  EXPECT_FALSE(decoder_.ApplyRepeatTab(state_));
  EXPECT_EQ(state_.PrevChar, 0x09);
  EXPECT_FALSE(state_.FromNumber);
  EXPECT_TRUE(decoder_.ApplyRepeatTab(state_)) << "the same 09h, not from a number, is a RepeatTab";
  // A RepeatTab leaves PrevChar as it was, so several tabs in a row go on repeating the same
  // character.
  EXPECT_EQ(state_.PrevChar, 0x09);
}

// ScreenStart: the first byte shown, the kind and the start column.
struct StartCase {
  const char* name;
  std::string line;
  uint8_t packed;
  size_t position;
  LineKind kind;
  bool marked;
  int start_column;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ScreenStartTest : public DecoderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ScreenStartTest, FindsTheFirstShownByte) {
  const StartCase& c = GetParam();
  // The tested line comes second, after 6 bytes of "first" and its carriage return, so a position
  // counted from the chunk instead of the line would be off by 6. The margin of 5 tells plain
  // lines, which start there, from the other kinds, which start at column 0.
  Load({"first", c.line}, {.packed = c.packed, .margin = 5});
  const ScreenStartResult start = decoder_.ScreenStart(2);
  EXPECT_EQ(start.position, c.position);
  EXPECT_EQ(start.kind, c.kind);
  EXPECT_EQ(start.marked, c.marked);
  EXPECT_EQ(start.start_column, c.start_column);
  // The bytes begin at the line's own first byte even when a prefix is hidden; only the position
  // moves past it.
  EXPECT_EQ(start.bytes[0], static_cast<uint8_t>(c.line.empty() ? kCarriageReturn : c.line[0]));
}

constexpr size_t kLine2 = 0;  // positions count from the line's own first byte
constexpr auto kPlain = LineKind::PlainLine;
constexpr auto kEscLine = LineKind::EscLine;
constexpr auto kNulLine = LineKind::NulLine;

// "-C-" hides 3 bytes, and a "[X" marker hides everything through its closing bracket, or the
// whole line if there is none. Only one prefix is taken, so "-C-[Xa]" starts at 3. In a packed
// book a leading 01h is skipped first and sets marked, so 01h before "-C-" gives 1 + 3 = 4.
// Positions count stored bytes: the phrase code inside a marker moves them by 1, not by its 5
// letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenStartTest,
    ::testing::Values(StartCase{"Plain", "abc", 0, kLine2, kPlain, false, 5},
                      StartCase{"Empty", "", 0, kLine2, kPlain, false, 5},
                      StartCase{"ScreenOnlyMark", "-C-abcd", 0, kLine2 + 3, kPlain, false, 5},
                      StartCase{"ProgramMarker", "[Xabc]de", 0, kLine2 + 6, kPlain, false, 5},
                      StartCase{"OnlyTheScreenOnlyMarkHides", "-C-[Xa]", 0, kLine2 + 3, kPlain, false, 5},
                      StartCase{"MarkerWithoutBracketHidesAll", "[Xabc", 0, kLine2 + 5, kPlain, false, 5},
                      // The marker's grammar: a "]" right after the colon is part of the command.
                      StartCase{"BracketRightAfterTheColon", "[X:]a]de", 0, kLine2 + 6, kPlain, false, 5},
                      // Counted on the plain text: a phrase inside the marker stands for its letters.
                      StartCase{"PhraseInsideAMarker", Bytes({'[', 'X', ':', 0x84, ']', 'd'}), 1, kLine2 + 5, kPlain,
                                false, 5},
                      StartCase{"HalfAMark", "-C", 0, kLine2, kPlain, false, 5},
                      StartCase{"Esc", Bytes({0x1B, 0x1E, 'A'}), 0, kLine2, kEscLine, false, 0},
                      StartCase{"Nul", Bytes({0x00, 'A'}), 0, kLine2, kNulLine, false, 0},
                      StartCase{"PackedMark", Bytes({0x01, 0x84}), 1, kLine2 + 1, kPlain, true, 5},
                      StartCase{"PackedMarkBeforeEsc", Bytes({0x01, 0x1B, 0x1E, 'A'}), 1, kLine2 + 1,
                                kEscLine, true, 0},
                      StartCase{"PackedMarkBeforeScreenOnlyMark", Bytes({0x01, '-', 'C', '-', 'a'}), 1,
                                kLine2 + 4, kPlain, true, 5},
                      StartCase{"UnpackedOneIsText", Bytes({0x01, 'a'}), 0, kLine2, kPlain, false, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, PlainTextComesWithTheLineKind) {
  Load({Bytes({0x1B, 'A'}), "plain", Bytes({0x00, 'A'})});
  EXPECT_EQ(decoder_.BuildPlainLine(1, false).kind, LineKind::EscLine);
  EXPECT_EQ(decoder_.BuildPlainLine(2, false).kind, LineKind::PlainLine);
  EXPECT_EQ(decoder_.BuildPlainLine(3, false).kind, LineKind::NulLine);
  EXPECT_EQ(decoder_.BuildPlainLine(4, false).kind, LineKind::PlainLine) << "a line above LineCount";
}

// The state a line is decoded from is the one given, never what another walk left.
TEST_F(DecoderTest, PlainTextStartsFromTheStateGiven) {
  Load({Bytes({0x00, 'q'}), Bytes({0x00, 0x09})});
  const PlainLine first = decoder_.BuildPlainLine(1, false);
  EXPECT_EQ(first.state.PrevChar, 'q');
  EXPECT_EQ(decoder_.BuildPlainLine(2, false, first.state).text, std::string(8, 'q'));
  EXPECT_EQ(decoder_.BuildPlainLine(2, false).text, std::string(8, ' ')) << "from a fresh state";
  // The state that comes back still has the 'z', as a line of tabs alone brings no new character.
  EXPECT_EQ(decoder_.BuildPlainLine(2, false, DecoderState{.PrevChar = 'z'}).state.PrevChar, 'z');
}

TEST_F(DecoderTest, MarkedLineIsPlainForPlainText) {
  Load({Bytes({0x01, 0x1B, 0x1E, 'A'})}, {.packed = 1});
  const PlainLine plain = decoder_.BuildPlainLine(1, true);
  // Only the leading 01h is dropped. ScreenStart calls the same bytes an EscLine, but the plain
  // text keeps the ESC and the attribute as characters and reports a PlainLine.
  EXPECT_EQ(plain.text, Bytes({0x1B, 0x1E, 'A'}));
  EXPECT_EQ(plain.kind, LineKind::PlainLine);
}

// BuildPlainLine, without and with markup.
struct PlainCase {
  const char* name;
  std::string line;
  uint8_t packed;
  std::string text;
  std::string with_markup;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTextTest : public DecoderTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainTextTest, BuildsThisText) {
  const PlainCase& c = GetParam();
  Load({c.line}, {.packed = c.packed});
  EXPECT_EQ(decoder_.BuildPlainLine(1, false).text, c.text);
  EXPECT_EQ(decoder_.BuildPlainLine(1, true).text, c.with_markup);
}

const std::string kBlanks8(8, ' ');

// The two texts differ only where a plain line has the codes 3, 4, 5, 6, 16 or 17, which are
// dropped unless markup is kept. Phrase codes are expanded in a packed book, except on a line that
// starts with 01h. The limit of 255 counts expanded text and can fall inside a phrase or tab: 252
// x's leave room for 3 of the 6 letters of " will ", and 40 tabs would give 320 blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextTest,
    ::testing::Values(
        PlainCase{"TabsAreEightBlanks", "\ta\t", 0, kBlanks8 + "a" + kBlanks8, kBlanks8 + "a" + kBlanks8},
        PlainCase{"Emphasis", Bytes({'a', 0x06, 'b', 'c', 'd', 'e', 0x05, 'f'}), 0, "abcdef",
                  Bytes({'a', 0x06, 'b', 'c', 'd', 'e', 0x05, 'f'})},
        PlainCase{"AllMarkupCodes", Bytes({3, 'a', 4, 5, 'b', 6, 16, 'c', 17}), 0, "abc",
                  Bytes({3, 'a', 4, 5, 'b', 6, 16, 'c', 17})},
        PlainCase{"TildeAndFormFeedStay", Bytes({'~', 'a', 0x0C}), 0, Bytes({'~', 'a', 0x0C}),
                  Bytes({'~', 'a', 0x0C})},
        PlainCase{"PrefixesStay", "-C-[Xp]ab", 0, "-C-[Xp]ab", "-C-[Xp]ab"},
        PlainCase{"Phrase", Bytes({0x84, 'a', 'b', 'c'}), 1, " the abc", " the abc"},
        PlainCase{"MarkedLineKeepsTheByte", Bytes({0x01, 0x84, 'a', 'b', 'c'}), 1,
                  Bytes({0x84, 'a', 'b', 'c'}), Bytes({0x84, 'a', 'b', 'c'})},
        PlainCase{"UnpackedKeepsTheMarkAndTheByte", Bytes({0x01, 0x84, 'a'}), 0, Bytes({0x01, 0x84, 'a'}),
                  Bytes({0x01, 0x84, 'a'})},
        PlainCase{"ByteFFIsNoPhrase", Bytes({0xFF, 0x7F}), 1, Bytes({0xFF}) + " will ",
                  Bytes({0xFF}) + " will "},
        PlainCase{"OneLaterIsNoMark", Bytes({'a', 0x01, 0x84}), 1, Bytes({'a', 0x01}) + " the ",
                  Bytes({'a', 0x01}) + " the "},
        PlainCase{"NulLineNumberedTabIsABlank", Bytes({0x00, 0x00, '9'}), 0, " ", " "},
        PlainCase{"NulLineRepeatTab", Bytes({0x00, 'A', 0x00, 0x00, '6', '5', 0x09}), 0, std::string(10, 'A'),
                  std::string(10, 'A')},
        PlainCase{"EscLineDropsAttributes", Bytes({0x1B, 0x1E, 'H', 'i', 0x1B, 0x00, 0x00, '7', '9', '!'}), 0,
                  "Hi!", "Hi!"},
        PlainCase{"EscLineControlCharsAsBlanks", Bytes({0x1B, 0x1E, 0x01, 0x1B, 0x1E, 0x00}), 0, "  ", "  "},
        PlainCase{"EscLineEndingInEsc", Bytes({0x1B, 0x1E, 'A', 0x1B}), 0, "A", "A"},
        PlainCase{"CutAt255", std::string(300, 'x'), 0, std::string(255, 'x'), std::string(255, 'x')},
        PlainCase{"TabsCutAt255", std::string(40, '\t'), 0, std::string(255, ' '), std::string(255, ' ')},
        PlainCase{"PhraseCutAt255", std::string(252, 'x') + Bytes({0x7F}), 1, std::string(252, 'x') + " wi",
                  std::string(252, 'x') + " wi"},
        PlainCase{"RepeatTabCutAt255", Bytes({0x00, 'A'}) + std::string(40, '\t'), 0, std::string(255, 'A'),
                  std::string(255, 'A')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, LineAboveLineCountIsEmpty) {
  Load({"only"});
  EXPECT_EQ(decoder_.BuildPlainLine(2, true).text, "");
  // The largest line number a uint16_t can hold gives an empty text too, so callers may pass any
  // number.
  EXPECT_EQ(decoder_.BuildPlainLine(0xFFFF, true).text, "");
}

TEST_F(DecoderTest, CutLineStillCarriesItsLastCharacter) {
  Load({Bytes({0x00}) + std::string(300, 'x') + "y", Bytes({0x00, 0x09})});
  const PlainLine first = decoder_.BuildPlainLine(1, false);
  EXPECT_EQ(first.text.size(), 255u);
  EXPECT_EQ(decoder_.BuildPlainLine(2, false, first.state).text, std::string(8, 'y'));
}

// Images no builder would write: the decoder keeps inside its chunk.
class BrokenImageTest : public DecoderTest {
 protected:
  // One line at `offset` of chunk 1; the chunk is filled with `fill` up to its end.
  void LoadRaw(uint16_t offset, std::string_view start, uint8_t fill) {
    image_.SetWord(header::kLineCount, 1);
    testing::PokeChunkLimits(image_, 1, 1, 1);
    testing::PokeLineOffset(image_, 1, offset);
    for (size_t i = offset; i < kChunkSize; ++i) image_.SetChunkByte(1, i, fill);
    // Written after the fill, which covers the same bytes and would wipe it out.
    for (size_t i = 0; i < start.size(); ++i)
      image_.SetChunkByte(1, offset + i, static_cast<uint8_t>(start[i]));
  }
};

TEST_F(BrokenImageTest, LineWithoutCarriageReturnEndsWithItsChunk) {
  LoadRaw(kChunkSize - 12, "", 'a');
  EXPECT_EQ(decoder_.BuildPlainLine(1, false).text, std::string(12, 'a'));
  const ScreenStartResult start = decoder_.ScreenStart(1);
  EXPECT_EQ(start.bytes[11], 'a');
  // Index 12 is the first byte past the chunk. It reads as a carriage return that is not stored,
  // which lets loops that wait for one end without a length check.
  EXPECT_EQ(start.bytes[12], kCarriageReturn) << "a walk over the line stops after its 12 bytes";
}

TEST_F(BrokenImageTest, NumberRunningToTheChunkEnd) {
  // Of the last 10 bytes the ESC, its attribute and the two NULs take 4.
  LoadRaw(kChunkSize - 10, Bytes({0x1B, 0x1E, 0x00, 0x00}), '7');
  // Six sevens are left for the digit run: 777777 % 256 = 49.
  EXPECT_EQ(Cells(1), (std::vector<Cell>{{49, 0x1E}}));
}

TEST_F(BrokenImageTest, ProgramMarkerRunningToTheChunkEnd) {
  LoadRaw(kChunkSize - 6, "[X", 'p');
  EXPECT_EQ(decoder_.ScreenStart(1).position, 6u);  // past the marker's last byte, at the chunk's end
}

TEST_F(BrokenImageTest, OffsetPastTheChunkReadsAsAnEmptyLine) {
  LoadRaw(0, "text", 'a');
  // 65535 fits in the table's word but lies beyond the 64512 bytes of a chunk, so the text written
  // at offset 0 must not be found.
  testing::PokeLineOffset(image_, 1, 0xFFFF);
  EXPECT_EQ(decoder_.BuildPlainLine(1, true).text, "");
  const ScreenStartResult start = decoder_.ScreenStart(1);
  EXPECT_EQ(start.kind, LineKind::PlainLine);
  EXPECT_EQ(start.bytes[start.position], kCarriageReturn);
}

TEST_F(BrokenImageTest, HugeLineCountIsClampedToTheTable) {
  LoadRaw(0, "text", 'a');
  image_.SetWord(header::kLineCount, 0xFFFF);
  EXPECT_EQ(book_.LineCount(), kMaxLines);
  // 16801 is within the raw count of 65535 but past the clamped one, so the line is empty and no
  // entry beyond the table is read.
  EXPECT_EQ(decoder_.BuildPlainLine(kMaxLines + 1, true).text, "");
}

// Every operation on every line of images of random bytes: nothing reads outside the image (the
// sanitizer build checks that), and the plain text keeps its limit.
TEST_F(BrokenImageTest, RandomImagesStayInBounds) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 3; ++round) {
    // The first round uses all byte values, so line offsets can point past a chunk. In the others
    // bytes stay below 40, which keeps each offset at 39 * 256 + 39 = 10023 or less, inside its
    // chunk, and makes 00h, 09h, 0Dh and 1Bh frequent.
    std::vector<uint8_t> bytes(kImageSize);
    // Small byte values make numbers, escapes and carriage returns common.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % (round == 0 ? 256 : 40));
    image_ = BookImage(bytes);
    // The count is set after the random fill so that every round walks exactly 400 lines; chunk
    // limits and line offsets stay random.
    image_.SetWord(header::kLineCount, 400);
    for (uint16_t line = 1; line <= book_.LineCount(); ++line) {
      for (const bool keep : {false, true}) EXPECT_LE(decoder_.BuildPlainLine(line, keep).text.size(), 255u);
      // state_ is not reset between lines, so each walk also starts from whatever the line before
      // it left behind.
      Cells(line);
      // No walk goes past the line's chunk.
      EXPECT_LE(last_position_, std::max(decoder_.ScreenStart(line).position, kChunkSize));
    }
  }
}

TEST(PhraseTableTest, LengthsFollowTheCodeRanges) {
  struct Range {
    int first, last;
    size_t length;
  };
  // The ranges follow each other without a gap and cover the codes 127 to 254, so each phrase code
  // is checked once. The code is an int because the loop counts one past the last value.
  for (const Range r :
       {Range{127, 131, 6}, Range{132, 150, 5}, Range{151, 174, 4}, Range{175, 212, 3}, Range{213, 254, 2}}) {
    for (int code = r.first; code <= r.last; ++code) {
      EXPECT_EQ(PhraseFor(static_cast<uint8_t>(code)).size(), r.length) << code;
    }
  }
  // 255 lies just above the last range and 'a', 97, below the first. Both give an empty phrase,
  // which marks a byte that stands for itself.
  EXPECT_EQ(PhraseFor(255), "");
  EXPECT_EQ(PhraseFor('a'), "");
}

TEST(PhraseTableTest, EntriesWithTheirBlanks) {
  // 7Fh and FEh are the first and last codes, and 83h is the last of the six-letter range. The
  // blanks at either end belong to the phrases, so trimming them would run words together.
  EXPECT_EQ(PhraseFor(0x7F), " will ");
  EXPECT_EQ(PhraseFor(0x83), ", and ");
  EXPECT_EQ(PhraseFor(0x8A), ".  Th");
  EXPECT_EQ(PhraseFor(0x99), "    ");
  EXPECT_EQ(PhraseFor(0xA5), ".  I");
  EXPECT_EQ(PhraseFor(0xB1), "   ");
  EXPECT_EQ(PhraseFor(0xED), "  ");
  EXPECT_EQ(PhraseFor(0xEE), ", ");
  EXPECT_EQ(PhraseFor(0xFE), "us");
}

}  // namespace
}  // namespace quire
