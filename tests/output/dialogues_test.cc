/*
 * Drives the prompts of the bottom row with typed keys and checks both the answer and the screen.
 * Keys are queued before the call that reads them, so a question runs from its first frame to its
 * answer within one call. Afterwards the last frame in the terminal's history still shows the
 * question, while frame() shows the screen as the question left it. The last test needs no
 * terminal: it turns decoded book lines into output text.
 */
#include "output/dialogues.h"

#include <gtest/gtest.h>

#include "tests/output/output_rig.h"

namespace quire {
namespace {

using testing::NumberedLines;
using testing::RowHasAttr;
using testing::RowText;

class DialoguesTest : public ::testing::Test, protected testing::OutputRig {};

TEST_F(DialoguesTest, RangeQuestionBlanksTheRowAndWaitsOnTheDefaultS) {
  Build({.lines = NumberedLines(3)});
  terminal_.Type("x");  // not an answer: the frame is shown while the next key is awaited
  terminal_.Type("\r");
  ASSERT_TRUE(dialogues_.AskOutputRange().has_value());
  const Frame& shown = terminal_.history().back();
  // The question takes 67 columns and 13 blanks fill the row to 80; the cursor, in column 66, is
  // on the last but one character of the question.
  EXPECT_EQ(RowText(shown, 25), std::string(kOutputRangeQuestion) + RepeatChar(' ', 13));
  EXPECT_TRUE(RowHasAttr(shown, 25, view_.PromptAttr));
  EXPECT_EQ(shown.cursor_x, 66);
  EXPECT_TRUE(shown.cursor_visible);
  // From here on the state after the answer is checked: the cursor is hidden again, the status bar
  // is back, and the prompt's attribute does not leak into later text.
  EXPECT_FALSE(frame().cursor_visible);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(console_.screen().TextAttr(), view_.TextAttr);
}

struct RangeCase {
  const char* name;
  int lines;
  // The first line of each section, ascending. A section ends on the line before the next one
  // starts, the last on the book's last line; with none, the whole book counts as the section.
  std::vector<int> sections;
  int top_line;
  const char* keys;
  int first;
  int last;
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeTest : public DialoguesTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, TheChoiceSetsTheRange) {
  const RangeCase& c = GetParam();
  Build({.lines = NumberedLines(c.lines), .sections = c.sections});
  view_.TopLine = static_cast<uint16_t>(c.top_line);
  terminal_.Type(c.keys);
  const std::optional<LineRange> range = dialogues_.AskOutputRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, c.first);
  EXPECT_EQ(range->last, c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RangeTest,
    ::testing::Values(RangeCase{"whole", 100, {1, 40}, 50, "w", 1, 100},
                      RangeCase{"section", 100, {1, 40, 70}, 50, "s", 40, 69},
                      RangeCase{"enter_is_section", 100, {1, 40, 70}, 75, "\r", 70, 100},
                      RangeCase{"section_without_sections", 100, {}, 50, "S", 1, 100},
                      RangeCase{"enter_without_sections", 100, {}, 50, "\r", 1, 100},
                      RangeCase{"screen", 100, {}, 10, "c", 10, 32},
                      RangeCase{"screen_near_the_end", 100, {}, 90, "C", 90, 100},
                      // Other keys are passed over, F9 among them, whose extended code is that of C.
                      RangeCase{"other_keys_ignored", 100, {}, 5, "xq\x1b[20~c", 5, 27}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialoguesTest, EscAtTheRangeQuestionKeepsTheRange) {
  Build({.lines = NumberedLines(10)});
  terminal_.Type("\x1b");
  EXPECT_FALSE(dialogues_.AskOutputRange());
  EXPECT_TRUE(StatusBarShown());
  // The range the find and the output share stays as it was, for T and for P.
  range_ = {3, 4};
  terminal_.Type("\x1b");
  sender_.SendToFile();
  terminal_.Type("e\x1b");
  printer_.PrintBook();
  // 3 to 4 differs from the whole book, 1 to 10, so a range stored in spite of the Esc would show.
  EXPECT_EQ(range_.first, 3);
  EXPECT_EQ(range_.last, 4);
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(DialoguesTest, TheRangeQuestionFollowsAChangeOfSize) {
  Build({.lines = NumberedLines(100)});
  view_.TopLine = 10;
  // The new size is queued ahead of the "c", so the answer must use it: 30 rows show 28 lines, 10
  // to 37, where 25 rows would end at 32.
  terminal_.ResizeTo({80, 30});
  terminal_.Type("c");
  const std::optional<LineRange> range = dialogues_.AskOutputRange();
  ASSERT_TRUE(range);
  const Frame& shown = terminal_.history().back();
  EXPECT_EQ(shown.rows, 30);
  EXPECT_EQ(RowText(shown, 30), std::string(kOutputRangeQuestion) + RepeatChar(' ', 13));
  EXPECT_EQ(RowText(shown, 29, 1, 7), "line 37");  // the page at the new size behind it
  EXPECT_EQ(range->last, 37);               // the screen's lines at the new size
}

TEST_F(DialoguesTest, NoticeWaitsForAPlainEscOverWhatTheRowHeld) {
  Build({.lines = NumberedLines(3)});
  // Taken before the notice, to compare with what is left of the row beside it.
  const std::string bars = BottomRow();
  terminal_.Type("x\r\x1b]");  // Alt-] gives the extended code 1Bh
  terminal_.Type("\x1b");
  dialogues_.ShowNotice("Printer not ready");
  const Frame& shown = terminal_.history().back();
  // Two blanks, the 17 characters of the message and the 15 of the closing text make 34, so the
  // old row shows again from column 35.
  EXPECT_EQ(RowText(shown, 25), "  Printer not ready.  Press Esc.  " + bars.substr(34));  // not blanked first
  EXPECT_TRUE(RowHasAttr(shown, 25, view_.PromptAttr, 1, 34));
  EXPECT_FALSE(shown.cursor_visible);
  EXPECT_EQ(terminal_.pending_input(), 0u);
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(DialoguesTest, NoticeShowsTheMessagesFirst80Characters) {
  Build({.lines = NumberedLines(3)});
  terminal_.Type("x");
  terminal_.Type("\x1b");
  dialogues_.ShowNotice(std::string(90, 'm'));
  // The two leading blanks count towards the 80, which leaves 78 for the message and nothing for
  // the closing text; the Esc is awaited all the same.
  EXPECT_EQ(RowText(terminal_.history().back(), 25), "  " + std::string(78, 'm'));
}

struct YesNoCase {
  const char* name;
  bool start;
  std::vector<const char*> bursts;  // an Esc ends its burst, so that it is not read as Alt
  bool answer;
};

void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.name; }

class YesNoTest : public DialoguesTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNoTest, OnlyYAndNChangeTheAnswer) {
  const YesNoCase& c = GetParam();
  Build({.lines = NumberedLines(3)});
  for (const char* keys : c.bursts) terminal_.Type(keys);
  EXPECT_EQ(dialogues_.AskYesNo("Pause after each page", c.start), c.answer);
  // Y or N ends the question without Enter. A key wrongly taken as an answer would leave the ones
  // after it pending here.
  EXPECT_EQ(terminal_.pending_input(), 0u);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_FALSE(frame().cursor_visible);
}

// In the Shift-F6 case a wrong match with Y would give true and leave the "n" unread, so both
// checks of the test would catch it.
INSTANTIATE_TEST_SUITE_P(Keys, YesNoTest,
                         ::testing::Values(YesNoCase{"EnterKeepsYes", true, {"\r"}, true},
                                           YesNoCase{"EnterKeepsNo", false, {"\r"}, false},
                                           YesNoCase{"NMakesNo", true, {"n"}, false},
                                           YesNoCase{"CapitalYMakesYes", false, {"Y"}, true},
                                           // Esc is no answer, nor Shift-F6, whose extended code is that of Y.
                                           YesNoCase{"OtherKeysEscAndShiftF6ThenN", false,
                                                     {"x\x1b", "\x1b[17;2~n"}, false},
                                           YesNoCase{"EscAndUpThenY", false, {"\x1b", "\x1b[Ay"}, true},
                                           YesNoCase{"EscThenCapitalN", true, {"\x1b", "N"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialoguesTest, YesNoQuestionShowsTheDefaultUnderTheCursor) {
  Build({.lines = NumberedLines(3)});
  terminal_.Type("x");
  terminal_.Type("\r");
  dialogues_.AskYesNo("Continue with next page", false);
  const Frame& shown = terminal_.history().back();
  const std::string question = " Continue with next page ? (Y/N) N ";
  EXPECT_EQ(RowText(shown, 25, 1, static_cast<int>(question.size())), question);
  // The question is 35 characters long with its last blank, so this is column 34, counted from 1,
  // where the N stands.
  EXPECT_EQ(shown.cursor_x, static_cast<int>(question.size()) - 1);
  EXPECT_TRUE(shown.cursor_visible);
}

// The text of OutputText's line, if it gives one.
std::optional<std::string> TextOf(const std::optional<PlainLine>& line) {
  // A line left out stays nullopt, distinct from an empty text, which is a line to be written.
  if (!line) return std::nullopt;
  return line->text;
}

TEST(OutputTextTest, ScreenOnlyPlainLinesAreLeftOutWhateverTheMargin) {
  ImageBuilder builder;
  builder.SetMarginWidth(4);
  // The NUL line needs its length, 7, given: taken as a C string it would end at its first byte.
  for (const std::string& line :
       {std::string("-C-screen"), std::string("\x1b\x07-C-esc"), std::string("\0-C-nul", 7), std::string(" -C-x")}) {
    builder.AddLine(line);
  }
  BookImage image = builder.Build().image;
  Book book(image);
  LineDecoder decoder(book);
  EXPECT_EQ(TextOf(OutputText(decoder, 1, "    ")), std::nullopt);
  EXPECT_EQ(TextOf(OutputText(decoder, 2, "    ")), "    -C-esc");
  EXPECT_EQ(TextOf(OutputText(decoder, 3, "    ")), "    -C-nul");
  EXPECT_EQ(TextOf(OutputText(decoder, 4, "    ")), "     -C-x");
  // The margin is the one passed in, not the book's 4: after 253 blanks only two characters of the
  // line fit.
  EXPECT_EQ(TextOf(OutputText(decoder, 4, std::string(253, ' '))),
            std::string(253, ' ') + " -");  // cut to 255
}

}  // namespace
}  // namespace quire
