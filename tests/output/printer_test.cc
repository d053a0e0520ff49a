/*
 * Drives whole print runs from typed answers and compares what reaches the port, byte for byte,
 * with streams put together from small builders for the page header, the text lines and the empty
 * lines. A test builds a book, queues its keys, then calls PrintBook, which takes them in the
 * order typed. The results are read from the port, from the frames the terminal recorded and from
 * the answers the printer remembers. Port, terminal and printer live as long as one test, so a
 * test that runs twice clears the sent bytes before it compares them again.
 */
#include "output/printer.h"

#include <gtest/gtest.h>

#include "tests/output/output_rig.h"
#include "tests/support/case_name.h"

namespace quire {
namespace {

using testing::NumberedLines;
using testing::RowHasAttr;
using testing::RowText;

// The length goes out as one byte, 42h = 66. The literal is split after \x1b because C is a hex
// digit and would otherwise be read as part of the escape.
const std::string kEpsonPage66 = "\x1b" "C" "\x42";
const std::string kHpPage66 = "\x1b&l66P";

// The six lines that begin page n.
std::string Header(int n) {
  // The number is padded so that its full stop lands in column 74 whatever the count of digits:
  // page 1 gets 72 blanks, page 10 would get 71.
  const std::string digits = std::to_string(n);
  return std::string(73 - digits.size(), ' ') + digits + ".\r\n" + "\r\n\r\n\r\n\r\n\r\n";
}
// Fills a page up to its length. With 66 lines, 6 of header and 3 of text leave 57.
std::string EmptyLines(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += "\r\n";
  return lines;
}
// Both ends are included, and the wording must match what NumberedLines puts in the book.
std::string TextLines(int first, int last) {
  std::string lines;
  for (int i = first; i <= last; ++i) lines += "line " + std::to_string(i) + "\r\n";
  return lines;
}

// The first five members stand in the order the questions are asked. The defaults give an Epson
// run over the whole book with no pause, so a case names just what differs. Letter answers need no
// Enter; the length does, and a bare Enter anywhere takes the offered value.
struct Answers {
  std::string family = "e";
  std::string range = "w";
  std::string length = "\r";  // the starting 66 kept
  std::string pause = "n";
  std::string alt = "n";
  std::string after = "";  // typed with the last answer: waiting while the lines are printed
  std::vector<std::string> later = {};  // typed after it: read only when the printing waits for a key
};

class PrinterTest : public ::testing::Test, protected testing::OutputRig {
 protected:
  // Build must have run first. Every key is queued before PrintBook starts, because that call
  // returns only when the run is over. The keys in after share one Type call with the last answer,
  // which makes them available between lines; those in later are separate calls.
  void Print(const Answers& a) {
    for (const std::string* keys : {&a.family, &a.range, &a.length, &a.pause}) terminal_.Type(*keys);
    terminal_.Type(a.alt + a.after);
    for (const std::string& keys : a.later) terminal_.Type(keys);
    printer_.PrintBook();
  }
  // Searches the recorded frames because prompts and banner have given way to the status bar once
  // PrintBook returns. Text and colour must match in the same frame. It looks at row 25 only, so
  // it does not serve a screen of another height.
  bool ShownInSomeFrame(const std::string& text, uint8_t attr) {
    for (const Frame& f : terminal_.history()) {
      if (RowText(f, 25, 1, static_cast<int>(text.size())) == text &&
          RowHasAttr(f, 25, attr, 1, static_cast<int>(text.size()))) {
        return true;
      }
    }
    return false;
  }
};

// The stream is the complete output, codes and filling lines included. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores. The
// sections are the numbers of their first lines.
struct StreamCase {
  const char* name;
  std::vector<std::string> lines;
  Answers answers;
  std::string stream;
  std::vector<int> sections = {};
};

// Without this, GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class PrintStreamTest : public PrinterTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(PrintStreamTest, TheWholeBookIsSentAsThePrinterTakesIt) {
  const StreamCase& c = GetParam();
  Build({.lines = c.lines, .sections = c.sections});
  Print(c.answers);
  EXPECT_EQ(port_.sent, c.stream);
  EXPECT_EQ(port_.runs_ended, 1);
  EXPECT_TRUE(StatusBarShown());
}

// One line serves two cases: sent unchanged by default, and with the alternative characters as 19
// bytes for 19, so the line keeps its width.
const std::vector<std::string> kBox = {"\xda\xc4\xbf\xb3\xc0\xd9\xc2\xcd\xba\xc9\xbb\xc8\xbc\xc5\xce\xcc\xb9\xc3\xb4"};
// Three pairs of start and end bytes, for bold, italic and underline. The split after \x06 keeps
// the b of bold out of the hex escape.
const std::string kMarkup = "\x06" "bold\x05 \x10it\x11 \x03un\x04";

INSTANTIATE_TEST_SUITE_P(
    Books, PrintStreamTest,
    ::testing::Values(
        StreamCase{"enter_chooses_epson", NumberedLines(3), {.family = "\r"},
                   kEpsonPage66 + Header(1) + TextLines(1, 3) + EmptyLines(57)},
        StreamCase{"hp", NumberedLines(3), {.family = "h"}, kHpPage66 + Header(1) + TextLines(1, 3) + EmptyLines(57)},
        StreamCase{"hp_page_length_120", NumberedLines(3), {.family = "h", .length = "120\r"},
                   "\x1b&l120P" + Header(1) + TextLines(1, 3) + EmptyLines(111)},
        StreamCase{"epson_full_page_feeds_the_form", NumberedLines(55), {},
                   kEpsonPage66 + Header(1) + TextLines(1, 54) + "\f" + Header(2) + TextLines(55, 55) + EmptyLines(59)},
        StreamCase{"hp_full_page_ends_with_six_lines", NumberedLines(109), {.family = "h"},
                   kHpPage66 + Header(1) + TextLines(1, 54) + EmptyLines(6) + Header(2) + TextLines(55, 108) +
                       EmptyLines(6) + Header(3) + TextLines(109, 109) + EmptyLines(59)},
        StreamCase{"last_page_full_gets_six_lines", NumberedLines(54), {},
                   kEpsonPage66 + Header(1) + TextLines(1, 54) + EmptyLines(6)},
        StreamCase{"epson_markup", {kMarkup}, {},
                   kEpsonPage66 + Header(1) + "\x1b" "Ebold\x1b" "F \x1b" "4it\x1b" "5 \x1b-\x01un\x1b-" + std::string(1, '\0') +
                       "\r\n" + EmptyLines(59)},
        StreamCase{"hp_markup", {kMarkup}, {.family = "h"},
                   kHpPage66 + Header(1) + "\x1b(s5Bbold\x1b(s0B \x1b(s1Sit\x1b(s0S \x1b&dDun\x1b&d@\r\n" + EmptyLines(59)},
        // A tilde first on a page does nothing; elsewhere it breaks the page within the line; a
        // form feed always does. Both breaks feed the form on either family.
        StreamCase{"forced_breaks", {"~first", "ab~cd", "x\fy"}, {.family = "h"},
                   kHpPage66 + Header(1) + "first\r\nab\f" + Header(2) + "cd\r\nx\f" + Header(3) + "y\r\n" +
                       EmptyLines(59)},
        // In a NulLine or an EscLine the screen shows a tilde, and so does the paper.
        StreamCase{"tildes_shown_where_the_screen_shows_them",
                   {std::string(1, '\0') + "cd ~/src", "\x1b\x07~/.bashrc \x1b\x0e~~struck~~"}, {},
                   kEpsonPage66 + Header(1) + "cd ~/src\r\n~/.bashrc ~~struck~~\r\n" + EmptyLines(58)},
        StreamCase{"form_feed_first_on_a_page", {"\ffirst"}, {},
                   kEpsonPage66 + Header(1) + "\f" + Header(2) + "first\r\n" + EmptyLines(59)},
        StreamCase{"no_break_on_the_line_before_the_first_section", {"one", "t~wo", "three"}, {},
                   kEpsonPage66 + Header(1) + "one\r\ntwo\r\nthree\r\n" + EmptyLines(57), {3}},
        StreamCase{"box_characters_as_they_are", kBox, {}, kEpsonPage66 + Header(1) + kBox[0] + "\r\n" + EmptyLines(59)},
        StreamCase{"alternative_line_characters", kBox, {.alt = "y"},
                   kEpsonPage66 + Header(1) + "+-+|++\xc2-|++++++++++\r\n" + EmptyLines(59)},
        StreamCase{"screen_only_lines_not_printed", {"-C-a", "\x1b\x07-C-b"}, {},
                   kEpsonPage66 + Header(1) + "-C-b\r\n" + EmptyLines(59)},
        StreamCase{"nothing_to_print", {"-C-a", "-C-b"}, {}, kEpsonPage66 + Header(1) + EmptyLines(60)},
        StreamCase{"shortest_page", NumberedLines(2), {.length = "13\r"},
                   "\x1b" "C\x0d" + Header(1) + TextLines(1, 1) + "\f" + Header(2) + TextLines(2, 2) + EmptyLines(6)},
        StreamCase{"other_keys_while_printing_are_swallowed", NumberedLines(3), {.after = "abc"},
                   kEpsonPage66 + Header(1) + TextLines(1, 3) + EmptyLines(57)},
        StreamCase{"esc_stops_at_once", NumberedLines(3), {.after = "x\x1b"},
                   kEpsonPage66 + Header(1) + TextLines(1, 1)},
        StreamCase{"extended_code_27_stops_too", NumberedLines(3), {.after = "\x1b]"}, kEpsonPage66 + Header(1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterTest, TheBannerIsYellowOnBlueWhilePrinting) {
  Build({.lines = NumberedLines(3)});
  Print({});
  EXPECT_TRUE(ShownInSomeFrame(std::string(kPrintingBanner), kPrintingBannerAttr));
}

TEST_F(PrinterTest, APrinterThatIsNotReadyBeepsAndSendsNothing) {
  Build({.lines = NumberedLines(3)});
  port_.ready = false;
  terminal_.Type("e");
  terminal_.Type("\x1b");
  printer_.PrintBook();
  EXPECT_TRUE(port_.sent.empty());
  ASSERT_GE(terminal_.events().size(), 2u);
  EXPECT_EQ(terminal_.events().front(), "bell");
  // 34 is the full width of the message, with its two blanks on either side.
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 34), "  Printer not ready.  Press Esc.  ");
  EXPECT_TRUE(StatusBarShown());
}

// Leaves at the family, the range and the length question in turn, on the same printer. The port's
// run is ended even when nothing was sent, hence three endings for three calls.
TEST_F(PrinterTest, EscAtAnyQuestionBeforePrintingSendsNothing) {
  Build({.lines = NumberedLines(3)});
  for (const std::vector<std::string>& keys : std::vector<std::vector<std::string>>{
           {"\x1b"}, {"h", "\x1b"}, {"h", "w", "\x1b"}}) {
    for (const std::string& k : keys) terminal_.Type(k);
    printer_.PrintBook();
    EXPECT_TRUE(port_.sent.empty());
    EXPECT_TRUE(StatusBarShown());
  }
  EXPECT_EQ(port_.runs_ended, 3);
}

// What is typed comes without its Enter, which the test adds.
struct LengthCase {
  const char* typed;
  const char* offered_next;  // the starting text of the prompt asked again
};

// Named by what is typed.
std::string NameOf(const LengthCase& c) { return testing::CaseName(c.typed); }
void PrintTo(const LengthCase& c, std::ostream* os) { *os << NameOf(c); }

class PageLengthTest : public PrinterTest, public ::testing::WithParamInterface<LengthCase> {};

// A length outside 13 to 199 brings the range question back, then the prompt with that length; an
// answer that is no number brings 66.
TEST_P(PageLengthTest, AnUnusableLengthIsAskedForAgain) {
  Build({.lines = NumberedLines(3)});
  for (const char* keys : {"e", "w"}) terminal_.Type(keys);
  terminal_.Type(std::string(GetParam().typed) + "\r");
  terminal_.Type("w");
  terminal_.Type("x\x7f");  // wait with the prompt shown
  // The x replaced the offered text and the delete key emptied the field, so 14 stands alone
  // instead of being added to the old number. The two n answer the pause and line character
  // questions.
  terminal_.Type("14\rnn");
  printer_.PrintBook();
  const std::string offered = " " + std::string(kPageLengthPrompt) + GetParam().offered_next + " ";
  EXPECT_TRUE(ShownInSomeFrame(offered, view_.PromptAttr));
  // 0Eh is 14: the refused length never reached the port, not even ahead of the accepted one.
  EXPECT_EQ(port_.sent.substr(0, 3), "\x1b" "C\x0e");
}

// 12 and 200 lie just outside the accepted range. 99999 does not fit a signed 16-bit number, so it
// counts as no number and brings 66, as does a blank between digits.
INSTANTIATE_TEST_SUITE_P(Answers, PageLengthTest,
                         ::testing::Values(LengthCase{"12", "12"}, LengthCase{"200", "200"}, LengthCase{"0", "0"},
                                           LengthCase{"-5", "-5"}, LengthCase{"ab", "66"},
                                           LengthCase{"99999", "66"}, LengthCase{"x\x7f", "66"},  // emptied
                                           LengthCase{"1 2", "66"}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(PrinterTest, AcceptedLengthsAreTheEdgesAndLeadingBlanks) {
  // 199 is written as '\xc7' because the number itself would not fit a signed char inside braces.
  for (const auto& [typed, code] : std::vector<std::pair<std::string, char>>{{"13", 13}, {"199", '\xc7'}, {" +20", 20}}) {
    // Each round reads the first three bytes, which would otherwise still be those of the round
    // before.
    port_.sent.clear();
    Build({.lines = NumberedLines(1)});
    Print({.length = typed + "\r"});
    EXPECT_EQ(port_.sent.substr(0, 3), std::string("\x1b" "C") + code) << typed;
  }
}

TEST_F(PrinterTest, NToContinueStopsAfterTheFullPageAndIsTheNextDefault) {
  // 54 of the 60 lines fill page 1, so the question comes once, and after n no header of page 2
  // may follow the form feed.
  Build({.lines = NumberedLines(60)});
  Print({.pause = "y", .later = {"n"}});
  EXPECT_EQ(port_.sent, kEpsonPage66 + Header(1) + TextLines(1, 54) + "\f");
  ASSERT_FALSE(port_.flushed_at.empty());
  EXPECT_EQ(port_.flushed_at.back(), port_.sent.size());  // on paper before the question
  EXPECT_FALSE(printer_.ContinueAnswer());
  EXPECT_TRUE(StatusBarShown());
  terminal_.Type("e");
  terminal_.Type("w");
  terminal_.Type("\r");
  terminal_.Type("y");
  terminal_.Type("\r");
  // The x is no answer to the question; the Enter after it takes the offered N, left over from the
  // first run.
  terminal_.Type("x");
  terminal_.Type("\r");  // N kept
  printer_.PrintBook();
  EXPECT_TRUE(ShownInSomeFrame(" Continue with next page ? (Y/N) N ", view_.PromptAttr));
  EXPECT_EQ(port_.runs_ended, 2);
}

TEST_F(PrinterTest, YToContinueGoesOnWithTheBannerBack) {
  // Two lines are left for page 2, so 66 - 6 - 2 = 58 empty lines follow them.
  Build({.lines = NumberedLines(56)});
  Print({.family = "h", .pause = "y", .later = {"\r"}});
  EXPECT_EQ(port_.sent, kHpPage66 + Header(1) + TextLines(1, 54) + EmptyLines(6) + Header(2) + TextLines(55, 56) +
                            EmptyLines(58));
  EXPECT_TRUE(printer_.ContinueAnswer());
}

// A forced break asks the question too, though the page is far from full. The rest of the broken
// line is dropped with the lines after it.
TEST_F(PrinterTest, NAtAForcedBreakStopsWithTheFormFeed) {
  Build({.lines = {"one", "two~three", "four"}});
  Print({.pause = "y", .later = {"n"}});
  EXPECT_EQ(port_.sent, kEpsonPage66 + Header(1) + "one\r\ntwo\f");
}

// The printer takes nothing after the page header and a few lines; the Esc comes while a send
// waits. Nothing more is sent or waited for, and no question comes, though pauses were asked for.
TEST_F(PrinterTest, EscWhileASendWaitsStopsPrintingAtOnce) {
  Build({.lines = NumberedLines(200)});
  // 3 bytes of page code, 86 of header and 5 lines of 8 bytes: the port stalls after 129.
  const size_t taken = kEpsonPage66.size() + Header(1).size() + TextLines(1, 5).size();
  port_.takes_up_to = taken;
  port_.on_wait = [this] { terminal_.TypeNow("\x1b"); };
  Print({.pause = "y"});
  EXPECT_TRUE(port_.stopped);
  EXPECT_EQ(port_.waits, 1);
  EXPECT_EQ(port_.sent, kEpsonPage66 + Header(1) + TextLines(1, 5));
  // 200 lines need four pages, so the question would have come had the run gone on.
  EXPECT_FALSE(ShownInSomeFrame(" Continue with next page ? (Y/N) Y ", view_.PromptAttr));
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(port_.runs_ended, 1);
  // The Esc was used up by the printing and is not left for whoever reads the keyboard next.
  EXPECT_EQ(terminal_.pending_input(), 0u);
}

// Keys while a send waits are read one at each look, as between lines: others are swallowed, and
// a change of size draws the screen again with the banner.
TEST_F(PrinterTest, AChangeOfSizeWhileASendWaitsRedrawsWithTheBanner) {
  Build({.lines = NumberedLines(200)});
  port_.takes_up_to = kEpsonPage66.size() + Header(1).size();
  port_.on_wait = [this] {
    // Queued at the first wait only; repeating it at each wait would leave keys unread after the
    // Esc.
    if (port_.waits == 1) {
      terminal_.ResizeNow({80, 30});
      terminal_.TypeNow("ab\x1b");
    }
  };
  Print({});
  EXPECT_TRUE(port_.stopped);
  EXPECT_EQ(port_.waits, 4);  // one look at the keys at each: the change of size, a, b, Esc
  bool redrawn = false;
  for (const Frame& f : terminal_.history()) {
    const int width = static_cast<int>(kPrintingBanner.size());
    // The height is tested first, so row 30 is read only in frames that have it.
    redrawn |= f.rows == 30 && RowText(f, 30, 1, width) == kPrintingBanner &&
               RowHasAttr(f, 30, kPrintingBannerAttr, 1, width);
  }
  EXPECT_TRUE(redrawn);
  EXPECT_EQ(terminal_.pending_input(), 0u);
}

TEST_F(PrinterTest, TheLineCharactersAnswerIsKeptForTheNextRun) {
  Build({.lines = kBox});
  Print({.alt = "y"});
  EXPECT_TRUE(printer_.AltLineChars());
  port_.sent.clear();
  Print({.alt = "\r"});
  // Skips the page code and the header, 89 bytes, to the first three line characters. Enter alone
  // kept the Y of the first run.
  EXPECT_EQ(port_.sent.substr(kEpsonPage66.size() + Header(1).size(), 3), "+-+");
}

}  // namespace
}  // namespace quire
