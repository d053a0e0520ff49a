#include "output/file_sender.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/output/output_rig.h"

namespace quire {
namespace {

using testing::NumberedLines;
using testing::RowHasAttr;
using testing::RowText;

constexpr const char* kTwoEmptyLines = "\r\n\r\n";

class FileSenderTest : public ::testing::Test, protected testing::OutputRig {
 protected:
  // T has been pressed: the range key, then the name with Enter, then `after` (the answer to the
  // overwrite question, keys typed while the file is written).
  void Send(const std::string& range, const std::string& name, const std::string& after = "") {
    terminal_.Type(range);
    terminal_.Type(name + "\r" + after);
    sender_.SendToFile();
  }
  // The file holds these lines, each ended by CR LF, after the two empty lines.
  static std::string FileOf(const std::vector<std::string>& lines) {
    std::string bytes = kTwoEmptyLines;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  }
  bool Exists(const std::string& path) {
    struct stat found {};
    return lstat(path.c_str(), &found) == 0;
  }
};

struct FormatCase {
  const char* name;
  std::vector<std::string> lines;
  uint8_t margin;
  std::vector<std::string> written;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FileFormatTest : public FileSenderTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FileFormatTest, TheWholeBookIsWrittenAsPlainTextWithCrLf) {
  const FormatCase& c = GetParam();
  Build({.lines = c.lines, .margin = c.margin});
  Send("w", Path("out.txt"));
  EXPECT_EQ(Read(Path("out.txt")), FileOf(c.written));
  EXPECT_TRUE(StatusBarShown());
}

const std::string kNul("\0", 1);

INSTANTIATE_TEST_SUITE_P(
    Books, FileFormatTest,
    ::testing::Values(
        FormatCase{"one_line", {"Hello"}, 0, {"Hello"}},
        FormatCase{"margin_and_tildes", {"~Chapter~", "text"}, 2, {"  Chapter", "  text"}},
        // Only a plain line's tilde is a page-break mark; the other kinds show it.
        FormatCase{"tildes_shown_where_the_screen_shows_them",
                   {kNul + "cd ~/src", "\x1b\x07~/.bashrc \x1b\x0e~~struck~~", "~hidden~"},
                   0,
                   {"cd ~/src", "~/.bashrc ~~struck~~", "hidden"}},
        FormatCase{"emphasis", {"\x06word\x05 \x10it\x11 \x03un\x04"}, 0, {"<word> <it> <un>"}},
        FormatCase{"form_feed_and_tab", {"a\x0c" "b\tc"}, 0, {"a b        c"}},
        FormatCase{"code_page_bytes", {"\xc4\xcd\xb3 \x84"}, 1, {" \xc4\xcd\xb3 \x84"}},
        FormatCase{"screen_only_plain_lines_left_out",
                   {"-C-only on the screen", "kept", "\x1b\x07-C-esc", kNul + "-C-nul", " -C-"},
                   3,
                   {"   kept", "   -C-esc", "   -C-nul", "    -C-"}},
        FormatCase{"empty_lines", {"", "x", ""}, 0, {"", "x", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSenderTest, TheRangeChosenIsWrittenAndBecomesTheFindsRange) {
  Build({.lines = NumberedLines(100), .sections = {1, 40, 70}});
  view_.TopLine = 90;
  Send("c", Path("screen.txt"));
  std::vector<std::string> expected;
  for (int i = 90; i <= 100; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(Read(Path("screen.txt")), FileOf(expected));
  view_.TopLine = 45;
  Send("\r", Path("section.txt"));
  EXPECT_EQ(Read(Path("section.txt")).substr(4, 9), "line 40\r\n");
  EXPECT_EQ(range_.first, 40);
  EXPECT_EQ(range_.last, 69);
}

TEST_F(FileSenderTest, TheProgressLineNamesTheFileInCapitals) {
  Build({.lines = NumberedLines(3)});
  terminal_.Type("w");
  terminal_.Type(Path("Out.txt") + "\r");
  terminal_.Type("x");  // read after the file is written, by a test's own wait
  sender_.SendToFile();
  EXPECT_EQ(desk_.NextKey().code, 'x');
  const std::string progress = " . . . sending text to " + UpperText(Path("Out.txt")) + " ";
  bool shown = false;
  for (const Frame& f : terminal_.history()) {
    shown |= RowText(f, 25, 1, static_cast<int>(progress.size())) == progress;
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(StatusBarShown());
}

struct OverwriteCase {
  const char* name;
  const char* keys;
  bool overwritten;
};

void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteTest : public FileSenderTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, AnExistingFileIsReplacedOnlyOnYOrEnter) {
  Build({.lines = {"new"}});
  Write(Path("old.txt"), "old text");
  Send("w", Path("old.txt"), GetParam().keys);
  EXPECT_EQ(Read(Path("old.txt")), GetParam().overwritten ? FileOf({"new"}) : "old text");
  EXPECT_EQ(terminal_.pending_input(), 0u);
  EXPECT_TRUE(StatusBarShown());
  EXPECT_FALSE(frame().cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, OverwriteTest,
                         ::testing::Values(OverwriteCase{"Enter", "\r", true}, OverwriteCase{"Y", "y", true},
                                           OverwriteCase{"N", "n", false},
                                           OverwriteCase{"Esc", "\x1b", false},
                                           // Shift-F6's extended code is that of Y: not an answer.
                                           OverwriteCase{"ShiftF6ThenQThenN", "\x1b[17;2~" "q" "N", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSenderTest, TheOverwriteQuestionStandsOverTheStatusBar) {
  Build({.lines = {"new"}});
  Write(Path("old.txt"), "old");
  const std::string bars = BottomRow();
  terminal_.Type("w");
  terminal_.Type(Path("old.txt") + "\rq");
  terminal_.Type("n");
  sender_.SendToFile();
  const Frame& shown = terminal_.history().back();
  EXPECT_EQ(RowText(shown, 25), std::string(kOverwriteQuestion) + bars.substr(kOverwriteQuestion.size()));
  EXPECT_TRUE(RowHasAttr(shown, 25, view_.PromptAttr, 1, static_cast<int>(kOverwriteQuestion.size())));
  EXPECT_EQ(shown.cursor_x, static_cast<int>(kOverwriteQuestion.size()) - 1);
  EXPECT_TRUE(shown.cursor_visible);
}

// A name typed with letters beyond ASCII names the file in UTF-8, as the screen showed it; the
// name offered again and the progress line keep the code page 437 bytes. An existing file of that
// UTF-8 name brings the overwrite question.
TEST_F(FileSenderTest, ANameWithAccentedLettersNamesTheFileInUtf8) {
  Build({.lines = {"new"}});
  Send("w", Path("caf\xc3\xa9.txt"));
  EXPECT_EQ(Read(Path("café.txt")), FileOf({"new"}));
  EXPECT_FALSE(Exists(Path("caf\x82.txt")));
  EXPECT_EQ(sender_.SendFileName(), Path("caf\x82.txt"));
  bool progress_shown = false;
  const std::string progress = " . . . sending text to " + UpperText(Path("caf\x82.txt")) + " ";
  for (const Frame& f : terminal_.history()) {
    progress_shown |= RowText(f, 25, 1, static_cast<int>(progress.size())) == progress;
  }
  EXPECT_TRUE(progress_shown);

  Write(Path("café.txt"), "old");
  Send("w", Path("caf\xc3\xa9.txt"), "n");
  EXPECT_EQ(Read(Path("café.txt")), "old");
  EXPECT_EQ(terminal_.pending_input(), 0u);  // the question took the "n"
  Send("w", Path("caf\xc3\xa9.txt"), "y");
  EXPECT_EQ(Read(Path("café.txt")), FileOf({"new"}));
}

// The existence test reads nothing: a file that cannot be read, and a link that leads nowhere
// (the create would follow it), both bring the question.
TEST_F(FileSenderTest, WhatTheNameShowsCountsAsExistingWithoutReadingIt) {
  Build({.lines = {"new"}});
  Write(Path("locked"), "secret");
  chmod(Path("locked").c_str(), 0200);
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  Send("w", Path("locked"), "n");
  Send("w", Path("link"), "n");
  chmod(Path("locked").c_str(), 0600);
  EXPECT_EQ(Read(Path("locked")), "secret");
  EXPECT_FALSE(Exists(Path("target")));
  Send("w", Path("link"), "y");
  EXPECT_EQ(Read(Path("target")), FileOf({"new"}));
}

TEST_F(FileSenderTest, TheNameIsOfferedAgainAlsoAfterTheOverwriteWasDeclined) {
  Build({.lines = {"new"}});
  Write(Path("a"), "old");
  Send("w", Path("a"), "n");
  EXPECT_EQ(sender_.SendFileName(), Path("a"));
  terminal_.Type("w");
  terminal_.Type("\x1b");  // at the prompt: the name stays as it was
  sender_.SendToFile();
  EXPECT_EQ(sender_.SendFileName(), Path("a"));
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 22 + static_cast<int>(Path("a").size())),
            " " + std::string(kFileNamePrompt) + Path("a"));
  EXPECT_EQ(Read(Path("a")), "old");
}

TEST_F(FileSenderTest, EscWhileWritingDeletesTheFileAndAnotherKeyIsSwallowed) {
  Build({.lines = NumberedLines(30)});
  Send("w", Path("gone.txt"), "\x1b");
  EXPECT_FALSE(Exists(Path("gone.txt")));
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(RowText(frame(), 2, 1, 6), "line 1");
  Send("w", Path("kept.txt"), "abc");
  EXPECT_EQ(Read(Path("kept.txt")), FileOf(NumberedLines(30)));
  EXPECT_EQ(terminal_.pending_input(), 0u);
}

// Through a link the file it leads to is the one written, and the one removed.
TEST_F(FileSenderTest, EscRemovesTheFileALinkLedToAndLeavesAFifoInPlace) {
  Build({.lines = NumberedLines(30)});
  ASSERT_EQ(symlink(Path("real").c_str(), Path("ln").c_str()), 0);
  Send("w", Path("ln"), "y\x1b");
  EXPECT_FALSE(Exists(Path("real")));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);  // the FIFO has a reader
  Send("w", Path("fifo"), "y\x1b");
  char first[16] = {};
  EXPECT_EQ(read(reader, first, sizeof first), 0);  // the buffer was dropped and the FIFO closed
  close(reader);
  EXPECT_TRUE(Exists(Path("fifo")));
}

// A FIFO whose reader reads nothing, holding one page: full after the first four buffers.
class StalledFifoTest : public FileSenderTest {
 protected:
  StalledFifoTest() {
    if (mkfifo(Path("fifo").c_str(), 0600) != 0) return;
    reader_ = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    fcntl(reader_, F_SETPIPE_SZ, 4096);
    capacity_ = fcntl(reader_, F_GETPIPE_SZ);
  }
  ~StalledFifoTest() override { close(reader_); }
  // Lines of 200 characters: a buffer takes five of them.
  static std::vector<std::string> LongLines(int n) {
    std::vector<std::string> lines = NumberedLines(n);
    for (std::string& line : lines) line.resize(200, '.');
    return lines;
  }
  // Whether the writer is waiting for room now, judged at a look at the keys: once the FIFO has
  // no room for another buffer, the writer looks once a line for the five lines the buffer still
  // takes; a look after more than that without a byte taken is a look from the wait.
  bool WriterWaits() {
    int count = 0;
    ioctl(reader_, FIONREAD, &count);
    looks_without_room_ = count > capacity_ - static_cast<int>(kOutputBufferSize) && count == last_count_
                              ? looks_without_room_ + 1
                              : 0;
    last_count_ = count;
    return looks_without_room_ > 8;
  }
  // What the FIFO holds, and whether the writer has closed it.
  std::pair<std::string, bool> Drain() const {
    std::string bytes(static_cast<size_t>(capacity_) + 1, '\0');
    const ssize_t n = read(reader_, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    char more;
    return {bytes, read(reader_, &more, 1) == 0};
  }
  bool NoticeShown(const std::string& text) {
    for (const Frame& f : terminal_.history()) {
      if (RowText(f, f.rows).find(text) != std::string::npos) return true;
    }
    return false;
  }

  int reader_ = -1;
  int capacity_ = 0;
  int last_count_ = -1;
  int looks_without_room_ = 0;
};

TEST_F(StalledFifoTest, EscWhileAWriteWaitsForRoomStopsAsBetweenLines) {
  Build({.lines = LongLines(100)});
  bool typed = false;
  terminal_.WhileWaiting([&](int) {
    if (!typed && WriterWaits()) {
      terminal_.TypeNow("\x1b");
      typed = true;
    }
  });
  Send("w", Path("fifo"), "y");
  ASSERT_TRUE(typed);
  EXPECT_FALSE(NoticeShown("File write error"));
  EXPECT_TRUE(StatusBarShown());
  EXPECT_EQ(RowText(frame(), 2, 1, 6), "line 1");
  EXPECT_EQ(terminal_.pending_input(), 0u);
  const auto [bytes, closed] = Drain();
  EXPECT_EQ(bytes, FileOf(LongLines(100)).substr(0, static_cast<size_t>(capacity_)));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
}

// No key: once the FIFO has taken nothing for the stall limit, the write has failed.
TEST_F(StalledFifoTest, AFifoThatTakesNothingForTheStallLimitIsAWriteError) {
  Build({.lines = LongLines(100)});
  FileSender sender(desk_, book_, range_, 100);
  terminal_.Type("w");
  terminal_.Type(Path("fifo") + "\ry");
  terminal_.Type("\x1b");  // for the notice
  sender.SendToFile();
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 33), "  File write error.  Press Esc.  ");
  EXPECT_TRUE(StatusBarShown());
  const auto [bytes, closed] = Drain();
  EXPECT_EQ(bytes, FileOf(LongLines(100)).substr(0, static_cast<size_t>(capacity_)));
  EXPECT_TRUE(closed);
}

// A change of size while the write waits draws the screen again with the progress line, as
// between lines; other keys are swallowed.
TEST_F(StalledFifoTest, AChangeOfSizeWhileAWriteWaitsRedrawsWithTheProgressLine) {
  Build({.lines = LongLines(100)});
  int step = 0;
  terminal_.WhileWaiting([&](int) {
    if (step == 0 && WriterWaits()) {
      terminal_.ResizeNow({80, 30});
      terminal_.TypeNow("ab");
      step = 1;
    } else if (step == 1) {
      terminal_.TypeNow("\x1b");
      step = 2;
    }
  });
  Send("w", Path("fifo"), "y");
  ASSERT_EQ(step, 2);
  const std::string progress = " . . . sending text to " + UpperText(Path("fifo")) + " ";
  bool redrawn = false;
  for (const Frame& f : terminal_.history()) {
    redrawn |= f.rows == 30 && RowText(f, 30, 1, static_cast<int>(progress.size())) == progress;
  }
  EXPECT_TRUE(redrawn);
  EXPECT_EQ(view_.ScreenRows, 30);
  EXPECT_FALSE(NoticeShown("File write error"));
  EXPECT_EQ(terminal_.pending_input(), 0u);
}

TEST_F(FileSenderTest, AFullDiskGivesAWriteErrorAndTheFileKeepsWhatWasWritten) {
  Build({.lines = NumberedLines(2000)});
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 4096;  // beyond it a write fails as on a full disk
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  terminal_.Type("w");
  terminal_.Type(Path("full.txt") + "\r");
  terminal_.Type("x\x1b");
  sender_.SendToFile();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 33), "  File write error.  Press Esc.  ");
  EXPECT_EQ(Read(Path("full.txt")), FileOf(NumberedLines(2000)).substr(0, 4096));
  EXPECT_TRUE(StatusBarShown());
}

// A file smaller than the buffer is written only when it is closed; that failure is reported too.
TEST_F(FileSenderTest, AWriteThatFailsAtTheCloseIsReported) {
  Build({.lines = {"short"}});
  terminal_.Type("w");
  terminal_.Type("/dev/full\ry");
  terminal_.Type("\x1b");
  sender_.SendToFile();
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 33), "  File write error.  Press Esc.  ");
  EXPECT_TRUE(StatusBarShown());
}

TEST_F(FileSenderTest, ALongWriteToAFullDeviceStopsAtTheFirstFailure) {
  Build({.lines = NumberedLines(500)});
  terminal_.Type("w");
  terminal_.Type("/dev/full\ry");
  terminal_.Type("\x1b");
  sender_.SendToFile();
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 33), "  File write error.  Press Esc.  ");
}

std::string CannotCreate(const std::string& name) { return "  Cannot create " + name + ".  Press Esc.  "; }

TEST_F(FileSenderTest, ANameNothingCanBeCreatedUnderGivesCannotCreate) {
  Build({.lines = {"text"}});
  mkdir(Path("dir").c_str(), 0700);
  ASSERT_EQ(mkfifo(Path("nobody").c_str(), 0600), 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string terminal_name = ttyname(slave);
  for (const auto& [name, answer] : std::vector<std::pair<std::string, std::string>>{
           {Path("dir"), ""},               // a directory: no overwrite question
           {Path("none/x.txt"), ""},        // a missing directory
           {"", ""},                        // an empty name
           {Path("nobody"), "y"},           // a FIFO without a reader: at once, no hang
           {terminal_name, "y"},            // a terminal
           {"/proc/version/x", ""}}) {      // under something that is no directory
    SCOPED_TRACE(name);
    terminal_.Type("w");
    terminal_.Type("x\x7f" + name + "\r" + answer + "q");  // Backspace empties the field
    terminal_.Type("\x1b");
    sender_.SendToFile();
    const std::string expected = CannotCreate(name);
    EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, static_cast<int>(expected.size())), expected);
    EXPECT_TRUE(StatusBarShown());
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("nobody")));
  close(master);
  close(slave);
}

// Root may write into any directory of mode 0500; the kernel's sysfs refuses a new file even to
// root.
TEST_F(FileSenderTest, AnUnwritableDirectoryGivesCannotCreate) {
  Build({.lines = {"text"}});
  mkdir(Path("ro").c_str(), 0500);
  const std::string name = geteuid() == 0 ? "/sys/quire-test" : Path("ro/x");
  Send("w", name, "q\x1b");
  EXPECT_EQ(RowText(terminal_.history().back(), 25, 1, 16), "  Cannot create ");
  chmod(Path("ro").c_str(), 0700);
}

}  // namespace
}  // namespace quire
