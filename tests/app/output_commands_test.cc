// T and P through the whole reader: the command loop, the output layer and a printer destination
// that is a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/reader.h"
#include "book/image_builder.h"
#include "console/memory_terminal.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_folder.h"

namespace quire {
namespace {

using testing::RowText;

class OutputCommandsTest : public ::testing::Test {
 protected:
  OutputCommandsTest() {
    ImageBuilder builder;
    builder.SetTitle("Output");
    builder.SetOutputOptions(3);
    builder.StartSection("One");
    for (int i = 1; i <= 40; ++i) builder.AddLine("first " + std::to_string(i));
    builder.StartSection("Two");
    for (int i = 1; i <= 40; ++i) builder.AddLine("second " + std::to_string(i));
    image_ = builder.Build().image;
  }
  // A file in the test's folder, by the name typed for it: the folder is the current directory.
  std::string Path(const std::string& name) const { return name; }
  static std::string Read(const std::string& path) { return testing::TempFolder::Read(path); }

  testing::TempFolder folder_;
  testing::InFolder in_folder_{folder_.path()};
  BookImage image_;
  MemoryTerminal terminal_;
};

TEST_F(OutputCommandsTest, TWritesTheSectionAndPPrintsItToTheDestination) {
  Reader reader(terminal_, image_, {.printer = Path("printer")});
  terminal_.Type("\r");  // the section menu: the first section
  terminal_.Type("t");
  terminal_.Type("s");
  terminal_.Type(Path("one.txt") + "\r");
  terminal_.Type("p");
  terminal_.Type("h");
  terminal_.Type("s");
  terminal_.Type("\r");
  terminal_.Type("n");
  terminal_.Type("n");
  terminal_.Type("q");
  ASSERT_TRUE(reader.Initialise({}));
  reader.Run();
  const std::string text = Read(Path("one.txt"));
  EXPECT_EQ(text.substr(0, 13), "\r\n\r\nfirst 1\r\n");
  EXPECT_EQ(text.substr(text.size() - 10), "first 40\r\n");
  const std::string printed = Read(Path("printer"));
  EXPECT_EQ(printed.substr(0, 6), "\x1b&l66P");
  EXPECT_NE(printed.find("first 40\r\n"), std::string::npos);
  EXPECT_EQ(printed.find("second"), std::string::npos);
}

// The output's range is the find's: a repeat after it scans the range just written.
TEST_F(OutputCommandsTest, ARepeatedFindScansTheRangeOfTheLastOutput) {
  Reader reader(terminal_, image_);
  terminal_.Type("\r");
  terminal_.Type("f");
  terminal_.Type("0\r");  // "first 10", in the whole book; a repeat would find "first 20"
  terminal_.Type("g");
  terminal_.Type("t");
  terminal_.Type("w");
  terminal_.Type(Path("all.txt") + "\r");
  terminal_.Type("m");  // the menu, to the second section
  terminal_.Type("\x1b[B\r");
  terminal_.Type("t");
  terminal_.Type("s");
  terminal_.Type("\x1b");  // the range is set; no file named
  terminal_.Type("r");
  terminal_.Type("q");
  ASSERT_TRUE(reader.Initialise({}));
  reader.Run();
  EXPECT_EQ(reader.range().first, 41);
  EXPECT_EQ(reader.finder().ResumeLine(), 51);  // after "second 10", the first hit in the range
}

// A printer command that is still running when its run ends is collected once the terminal
// reports that a child ended, while the reader waits for a key: not only at the next print.
TEST_F(OutputCommandsTest, APrinterCommandIsCollectedWhenItEndsNotAtTheNextPrint) {
  const std::string script = folder_.Script("spool", "echo $$ > \"$1\"; exec cat > \"$2\"");
  Reader reader(terminal_, image_, {.printer = "|" + script + " " + Path("pid") + " " + Path("job")});
  pid_t command = 0;
  // At the first wait for a key after the command started, the test waits (10 seconds at most)
  // until it has ended, its input closed by the end of the run, without collecting it.
  terminal_.WhileWaiting([&](int timeout_ms) {
    if (command != 0 || timeout_ms >= 0 || reader.console().children().empty()) return;
    for (int i = 0; i < 1000 && testing::TempFolder::Read(Path("pid")).empty(); ++i) usleep(10000);
    command = static_cast<pid_t>(std::stoi(testing::TempFolder::Read(Path("pid"))));
    for (int i = 0; i < 1000; ++i) {
      siginfo_t info{};
      const int ended = waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOWAIT | WNOHANG);
      if (ended == 0 && info.si_pid != 0) return;
      usleep(10000);
    }
  });
  terminal_.Type("\r");
  for (const char* keys : {"p", "e", "s", "\r", "n", "n"}) terminal_.Type(keys);
  terminal_.ReportChildEnded();
  terminal_.Type("q");
  ASSERT_TRUE(reader.Initialise({}));
  reader.Run();
  ASSERT_NE(command, 0);
  EXPECT_TRUE(reader.console().children().empty());
  EXPECT_EQ(waitpid(command, nullptr, WNOHANG), -1);  // collected already
  EXPECT_NE(Read(Path("job")).find("first 40\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quire
