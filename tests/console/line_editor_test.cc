/*
 * Types scripted keys into a memory terminal and checks what the line editor returns, which key
 * ended the input, and what is left on the screen. One parameterized body runs a table of cases on
 * EditLine; the separate tests after it cover an insert mode carried to the next field, a resize
 * in mid-edit, and LineInput with its prompt. Keys are queued before the editor is called, and the
 * queue has to hold one that ends the input.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/memory_terminal.h"
#include "text/strings.h"
#include "tests/console/keyboard_fixture.h"
#include "tests/support/screen_text.h"

namespace quire {
namespace {

using namespace keyboard_fixture;
using testing::RowAttrs;
using testing::RowText;

// --- Start-up ----------------------------------------------------------------------------------

TEST(LineEditorStartUpTest, MonochromeFromTheVideoMode) {
  EXPECT_FALSE(KeyboardFixture({true, true}).editor.MonoDisplay());
  EXPECT_TRUE(KeyboardFixture({false, false}).editor.MonoDisplay());
}


// --- EditLine ------------------------------------------------------------------------------

constexpr int kColumn = 10;
constexpr int kRow = 5;
constexpr uint8_t kFieldAttr = 0x1F;

// One table row: what goes in, then what is checked afterwards. `keys` holds the bytes the
// terminal sends and `text` is in code page 437, so an é is two bytes in the one and the single
// byte 0x82 in the other. `name` becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct EditCase {
  std::string name;
  std::string initial;
  int width;
  std::string keys;
  std::string text;  // the result
  uint8_t key;
  bool extended;
  std::string field;  // the field's cells afterwards
  // Goes from 0 to `width`: in a field of five, 4 is the last cell and 5 the column just after it,
  // where Esc leaves the cursor.
  int cursor;         // cursor column afterwards, relative to the field's first cell
  // A new editor starts in insert mode, so only the rows with a single Ins set this to false.
  bool insert_after = true;
};

// The first key decides about the starting text: a letter replaces it, while Home, End or Tab keep
// it, so rows about editing that text begin with such a key. In a full field the mode decides:
// typing "abcdefg" into five cells, insert mode refuses f and g and leaves abcde, while overwrite
// mode puts e, f and g one after the other in the last cell and leaves abcdg.
const std::vector<EditCase> kEditCases = {
    {"LetterFirstReplacesTheText", "abc", 5, Keys({"x", kEnter}), "x", key::kEnter, false, "x    ", 1},
    {"EndFirstKeepsTheText", "abc", 5, Keys({kEnd, kEnter}), "abc", key::kEnter, false, "abc  ", 3},
    {"HomeFirstThenInsert", "abc", 5, Keys({kHome, "x", kEnter}), "xabc", key::kEnter, false, "xabc ", 1},
    {"TabFirstKeepsTheText", "abc", 5, Keys({"\t", kEnter}), "abc", key::kEnter, false, "abc  ", 3},
    {"TildeFirstKeepsTheText", "abc", 5, Keys({"~", kEnter}), "abc", key::kEnter, false, "abc  ", 3},
    {"InsertInTheMiddle", "abc", 5, Keys({kHome, kRight, "X", kEnter}), "aXbc", key::kEnter, false, "aXbc ", 2},
    {"EscRestoresTheStartingText", "abc", 5, Keys({"xy", kLeft, "z", kEsc}), "abc", key::kEsc, false, "abc  ", 5},
    {"EscFirst", "abc", 5, Keys({kEsc}), "abc", key::kEsc, false, "abc  ", 5},
    {"UpEndsTheInput", "abc", 5, Keys({"x", kUp}), "x", key::kUp, true, "x    ", 1},
    {"DownEndsTheInput", "abc", 5, Keys({kDown}), "abc", key::kDown, true, "abc  ", 3},
    {"TheLetterHIsText", "", 5, Keys({"H", kEnter}), "H", key::kEnter, false, "H    ", 1},
    {"InsertIntoAFullFieldIsIgnored", "", 5, Keys({"abcdefg", kEnter}), "abcde", key::kEnter, false, "abcde", 4},
    {"InsertIntoAFullFieldInTheMiddle", "abcde", 5, Keys({kHome, "x", kEnter}), "abcde", key::kEnter, false, "abcde", 0},
    {"OverwriteReplacesTheLastCellAgain", "", 5, Keys({kIns, "abcdefg", kEnter}), "abcdg", key::kEnter, false, "abcdg", 4,
     false},
    {"OverwriteInTheMiddle", "abc", 5, Keys({kIns, kHome, "X", kEnter}), "Xbc", key::kEnter, false, "Xbc  ", 1, false},
    {"OverwriteAppends", "abc", 5, Keys({kIns, kEnd, "d", kEnter}), "abcd", key::kEnter, false, "abcd ", 4, false},
    {"InsTwiceIsInsertAgain", "abc", 5, Keys({kIns, kIns, kHome, "X", kEnter}), "Xabc", key::kEnter, false, "Xabc ", 1},
    {"RightStopsOneAfterTheText", "abc", 5, Keys({kHome, kRight, kRight, kRight, kRight, kRight, kEnter}), "abc",
     key::kEnter, false, "abc  ", 3},
    {"RightStopsOnTheLastCell", "abcde", 5, Keys({kHome, kRight, kRight, kRight, kRight, kRight, kRight, kEnter}),
     "abcde", key::kEnter, false, "abcde", 4},
    {"EndOnAFullFieldIsOnTheLastCharacter", "abcde", 5, Keys({kHome, kEnd, kEnter}), "abcde", key::kEnter, false, "abcde",
     4},
    {"LeftAtTheStartDoesNothing", "abc", 5, Keys({kHome, kLeft, kEnter}), "abc", key::kEnter, false, "abc  ", 0},
    {"BackspaceAtTheStartDoesNothing", "abc", 5, Keys({kHome, kBackspace, kEnter}), "abc", key::kEnter, false, "abc  ", 0},
    {"BackspaceTakesTheCharacterLeftOfTheCursor", "abc", 5, Keys({kEnd, kLeft, kBackspace, kEnter}), "ac", key::kEnter,
     false, "ac   ", 1},
    {"BackspaceAtTheEnd", "abc", 5, Keys({kEnd, kBackspace, kBackspace, kEnter}), "a", key::kEnter, false, "a    ", 1},
    {"BackspaceOnAFullField", "abcde", 5, Keys({kEnd, kBackspace, kEnter}), "abce", key::kEnter, false, "abce ", 3},
    {"DelTakesTheCharacterUnderTheCursor", "abc", 5, Keys({kHome, kDel, kEnter}), "bc", key::kEnter, false, "bc   ", 0},
    {"DelAfterTheEndOnlyRewrites", "abc", 5, Keys({kEnd, kDel, kEnter}), "abc", key::kEnter, false, "abc  ", 3},
    {"DelAfterAFullFieldStaysInTheField", "abcde", 5, Keys({kDel, kEnter}), "abcde", key::kEnter, false, "abcde", 5},
    {"CharactersOutsideTheSetAreNotTyped", "abc", 5,
     Keys({kEnd, "~\xe2\x82\xac\t\x01\x1b[6~\x1b" "x", kEnter}), "abc", key::kEnter, false, "abc  ", 3},
    // Typed on a UTF-8 terminal, the letters code page 437 holds: é, ß, ñ.
    {"AccentedLettersAreTyped", "", 5, Keys({"\xc3\xa9\xc3\x9f\xc3\xb1", kEnter}), "\x82\xe1\xa4",
     key::kEnter, false, "\x82\xe1\xa4  ", 3},
    {"AnAccentedLetterFirstReplacesTheText", "abc", 5, Keys({"\xc3\x84", kEnter}), "\x8e", key::kEnter, false,
     "\x8e    ", 1},
    // What it lacks (the euro, ł), what is no letter (a frame piece, a block, the pound sign) and
    // the tilde do nothing, also as the first key.
    {"SignsAndCharactersCodePage437LacksAreNotTyped", "abc", 5,
     Keys({"\xe2\x82\xac\xc5\x82\xe2\x94\x80\xe2\x96\x91\xc2\xa3~", kEnter}), "abc", key::kEnter, false,
     "abc  ", 3},
    {"ATextLongerThanTheFieldIsCutToIt", "abcdefgh", 5, Keys({kBackspace, kEnter}), "abcd", key::kEnter, false, "abcd ", 4},
    {"EscGivesBackALongStartingTextWhole", "abcdefgh", 5, Keys({"x", kEsc}), "abcdefgh", key::kEsc, false, "abcde", 5},
    {"AFieldOfOneCell", "", 1, Keys({"ab", kEnter}), "a", key::kEnter, false, "a", 0},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of EditCase;
// without it a failure would print the struct as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, EditsTheField) {
  const EditCase& c = GetParam();
  KeyboardFixture f;
  // The empty field amid other cells, as LineInput leaves it.
  f.screen.PutString(1, kRow, 0x07, RepeatChar('.', 80));
  f.screen.PutString(kColumn, kRow, kFieldAttr, RepeatChar(' ', c.width));
  f.screen.SetTextAttr(kFieldAttr);
  f.terminal.Type(c.keys);
  uint8_t key = 0;
  EXPECT_EQ(f.editor.EditLine(kColumn, kRow, c.width, c.initial, key), c.text);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(f.keyboard.ExtendedKey(), c.extended);
  EXPECT_EQ(f.editor.InsertMode(), c.insert_after);
  const Frame& frame = f.screen.frame();
  EXPECT_EQ(RowText(frame, kRow, kColumn, kColumn + c.width - 1), c.field);
  EXPECT_EQ(RowAttrs(frame, kRow, kColumn, kColumn + static_cast<int>(c.field.size()) - 1),
            std::basic_string<uint8_t>(c.field.size(), kFieldAttr));
  // The cells beside the field are never written.
  EXPECT_EQ(RowText(frame, kRow, 1, kColumn - 1), RepeatChar('.', kColumn - 1));
  // For a width of 5 this is columns 15 to 80, so 80 - 15 + 1 = 66 dots.
  EXPECT_EQ(RowText(frame, kRow, kColumn + c.width, 80), RepeatChar('.', 80 - (kColumn + c.width) + 1));
  EXPECT_EQ(f.screen.CursorColumn(), kColumn + c.cursor);
  EXPECT_EQ(f.screen.CursorRow(), kRow);
  EXPECT_EQ(f.terminal.pending_input(), 0u);
}

// The prefix keeps these apart from the plain tests below, whose suite is EditLineTest alone. One
// row runs by a name such as Cases/EditLineTest.EditsTheField/EscFirst.
INSTANTIATE_TEST_SUITE_P(Cases, EditLineTest, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(EditLineTest, TheCursorIsTheNormalUnderline) {
  for (const bool colour : {true, false}) {
    KeyboardFixture f({colour, colour});
    f.screen.CursorHidden();
    f.terminal.Type("\r");
    uint8_t key = 0;
    f.editor.EditLine(1, 1, 5, "", key);
    const Screen::CursorState cursor = f.screen.ReadCursor();
    // The underline is the last two scan lines of the character cell: 6 and 7 of eight in colour,
    // 12 and 13 of fourteen on monochrome.
    EXPECT_EQ(cursor.start, colour ? 6 : 12);
    EXPECT_EQ(cursor.end, colour ? 7 : 13);
    EXPECT_TRUE(f.screen.frame().cursor_visible);
  }
}

TEST(EditLineTest, AResizeWhileEditingIsIgnoredButRemembered) {
  KeyboardFixture f;
  f.terminal.Type("ab");
  // Queued between two pieces of text, the resize comes after b and before c; TakeResize must
  // still report it once the line is done.
  f.terminal.ResizeTo({80, 30});
  f.terminal.Type("c\r");
  uint8_t key = 0;
  EXPECT_EQ(f.editor.EditLine(1, 1, 10, "", key), "abc");
  EXPECT_EQ(key, key::kEnter);
  EXPECT_TRUE(f.keyboard.TakeResize());
}

// The mode belongs to the editor and not to a call, so both fields use one fixture. Ins in the
// first field turns overwriting on; in the second, Home and X then replace the a, giving Xbc where
// insert mode would give Xabc.
TEST(EditLineTest, InsertModeCarriesOverToTheNextField) {
  KeyboardFixture f;
  uint8_t key = 0;
  f.terminal.Type(Keys({kIns, kEnter}));
  f.editor.EditLine(1, 1, 10, "abc", key);
  EXPECT_FALSE(f.editor.InsertMode());
  f.terminal.Type(Keys({kHome, "X", kEnter}));
  EXPECT_EQ(f.editor.LineInput(1, 2, 10, "Name: ", "abc", key), "Xbc");
}

// --- LineInput -----------------------------------------------------------------------------

TEST(LineInputTest, PromptAndFieldWhileEditingThenTheCallersAttribute) {
  KeyboardFixture f;
  // The prompt takes 7 cells and the field 37, columns 1 to 44, so 36 of these signs must survive
  // at 45 to 80.
  f.screen.PutString(1, 25, 0x30, RepeatChar('#', 80));
  f.screen.SetTextAttr(0xCE);  // blink bit and yellow on red
  // Typed apart from the Enter, so that a frame with all of hello in it is presented before the
  // ending key is read.
  f.terminal.Type("hello");
  f.terminal.Type("\r");
  uint8_t key = 0;
  EXPECT_EQ(f.editor.LineInput(1, 25, 37, " Find: ", "old", key), "hello");
  EXPECT_EQ(key, key::kEnter);

  // Before the last key: the prompt bright on the caller's background, the field white on blue.
  const Frame& editing = f.terminal.presented();
  EXPECT_EQ(RowText(editing, 25, 1, 44), " Find: hello" + RepeatChar(' ', 32));
  // From 0xCE the blink bit is dropped, the background 4 kept and the foreground raised to 15,
  // which gives 0x4F.
  EXPECT_EQ(RowAttrs(editing, 25, 1, 7), std::basic_string<uint8_t>(7, 0x4F));
  EXPECT_EQ(RowAttrs(editing, 25, 8, 44), std::basic_string<uint8_t>(37, 0x1F));
  EXPECT_EQ(editing.cursor_x, 13);

  // Afterwards: prompt and text in the caller's attribute, the rest of the field blank.
  const Frame& done = f.screen.frame();
  EXPECT_EQ(RowText(done, 25), " Find: hello" + RepeatChar(' ', 32) + RepeatChar('#', 36));
  EXPECT_EQ(RowAttrs(done, 25, 1, 44), std::basic_string<uint8_t>(44, 0xCE));
  EXPECT_EQ(RowAttrs(done, 25, 45, 80), std::basic_string<uint8_t>(36, 0x30));
  EXPECT_EQ(f.screen.TextAttr(), 0xCE);
  EXPECT_EQ(RowText(done, 24), RepeatChar(' ', 80));  // nothing scrolled
}

// The prompt's six characters at column 3 put the eight-cell field at 9 to 16. During editing the
// field is in reverse video and the prompt bright; after Esc all 14 cells are back in the caller's
// attribute.
TEST(LineInputTest, MonochromeFieldAndEscGiveTheStartingTextBack) {
  KeyboardFixture f({false, false});
  f.screen.SetTextAttr(0x07);
  f.terminal.Type("new");
  f.terminal.Type("\x1b");
  uint8_t key = 0;
  EXPECT_EQ(f.editor.LineInput(3, 10, 8, "File: ", "old", key), "old");
  EXPECT_EQ(key, key::kEsc);
  EXPECT_FALSE(f.keyboard.ExtendedKey());
  EXPECT_EQ(RowAttrs(f.terminal.presented(), 10, 9, 16), std::basic_string<uint8_t>(8, 0x70));
  EXPECT_EQ(RowAttrs(f.terminal.presented(), 10, 3, 8), std::basic_string<uint8_t>(6, 0x0F));
  EXPECT_EQ(RowText(f.screen.frame(), 10, 3, 16), "File: old     ");
  EXPECT_EQ(RowAttrs(f.screen.frame(), 10, 3, 16), std::basic_string<uint8_t>(14, 0x07));
}

// The window's top left is (11, 6), so column 2, row 3 in it is column 11 + 2 - 1 = 12, row 6 + 3
// - 1 = 8 of the frame, which is read in screen coordinates.
TEST(LineInputTest, TheFieldIsRelativeToTheConsoleWindow) {
  KeyboardFixture f;
  f.screen.Window(11, 6, 60, 20);
  f.terminal.Type("ok\r");
  uint8_t key = 0;
  EXPECT_EQ(f.editor.LineInput(2, 3, 5, "> ", "", key), "ok");
  EXPECT_EQ(RowText(f.screen.frame(), 8, 12, 18), "> ok   ");
}

}  // namespace
}  // namespace quire
