#include "output/printer_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

class PrinterChannelTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.At(name); }
  static std::string Read(const std::string& path) { return testing::TempFolder::Read(path); }
  // A program of the test's own.
  std::string Script(const std::string& name, const std::string& body) { return folder_.Script(name, body); }
  static void Print(PrinterChannel& channel, const std::string& bytes) {
    channel.Send(bytes);
    channel.EndRun();
  }
  // Every byte value, many times over: more than a pipe holds.
  static std::string LargeJob() {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
  }
  static bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  testing::TempFolder folder_;
};

TEST_F(PrinterChannelTest, AFileIsAppendedToRunByRunAndMadeWhenMissing) {
  PrinterChannel channel(Path("out"));
  ASSERT_TRUE(channel.Ready());
  Print(channel, "first\r\n");
  ASSERT_TRUE(channel.Ready());
  Print(channel, std::string("\x1b" "E\0\f", 4));
  EXPECT_EQ(Read(Path("out")), std::string("first\r\n\x1b" "E\0\f", 11));
}

TEST_F(PrinterChannelTest, WhatCannotBeWrittenIsNotReady) {
  mkdir(Path("dir").c_str(), 0700);
  for (const std::string& destination : {Path("dir"), Path("missing/out"), std::string("|"), std::string("|   "),
                                         std::string("|no-such-quire-program -x"), std::string("|") + Path("dir")}) {
    PrinterChannel channel(destination);
    EXPECT_FALSE(channel.Ready()) << destination;
  }
}

TEST_F(PrinterChannelTest, AFifoWithoutAReaderIsNotReadyAndOneWithAReaderGetsTheJob) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  PrinterChannel channel(Path("fifo"));
  EXPECT_FALSE(channel.Ready());  // at once: no hang
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_TRUE(channel.Ready());
  Print(channel, "job\f");
  char bytes[16] = {};
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes), "job\f");
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 0);  // the end of the job: the writer closed it
  close(reader);
}

TEST_F(PrinterChannelTest, ACommandGetsTheJobOnItsInputAndIsCollected) {
  const std::string script = Script("spool", "exec cat > \"$1\"");
  PrinterChannel channel("|" + script + "  " + Path("job"));
  ASSERT_TRUE(channel.Ready());
  const std::string job = LargeJob();
  Print(channel, job);
  EXPECT_EQ(Read(Path("job")), job);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(PrinterChannelTest, ACommandIsFoundOnThePathAndStartedOnlyWhenSomethingIsSent) {
  const std::string script = Script("quire-test-spool", "touch \"$1\"; cat > /dev/null");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (folder_.path() + ":" + path).c_str(), 1);
  PrinterChannel channel("|quire-test-spool " + Path("started"));
  EXPECT_TRUE(channel.Ready());
  channel.EndRun();  // cancelled before printing
  EXPECT_FALSE(std::filesystem::exists(Path("started")));
  ASSERT_TRUE(channel.Ready());
  Print(channel, "x");
  EXPECT_TRUE(std::filesystem::exists(Path("started")));
  setenv("PATH", path.c_str(), 1);
}

// The test itself does not ignore SIGPIPE, as the reader does: the channel must hold it off.
TEST_F(PrinterChannelTest, ACommandThatGoesAwayEndsNothing) {
  PrinterChannel channel("|" + Script("quits", "exit 3"));
  ASSERT_TRUE(channel.Ready());
  channel.Send("first");
  channel.Flush();
  sleep(1);  // it has gone by now
  Print(channel, LargeJob());
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(PrinterChannelTest, ACommandThatStopsReadingHoldsTheReaderOnlyUntilTheStallLimit) {
  PrinterChannel channel("|" + Script("stalls", "sleep 1"), 100);
  ASSERT_TRUE(channel.Ready());
  Print(channel, LargeJob());
  EXPECT_TRUE(NoChildLeft());
}

// A device without a port status (here the null device) is ready as long as it can be opened.
TEST_F(PrinterChannelTest, ADeviceWithoutAPortStatusIsReady) {
  PrinterChannel channel("/dev/null");
  ASSERT_TRUE(channel.Ready());
  Print(channel, "gone");
  EXPECT_TRUE(channel.Ready());
}

TEST_F(PrinterChannelTest, UnsetMeansTheFirstPrinterDeviceThatExists) {
  for (const std::string_view device : kDefaultPrinterDevices) {
    if (access(std::string(device).c_str(), F_OK) == 0) GTEST_SKIP() << device << " exists here";
  }
  PrinterChannel channel(std::nullopt);
  EXPECT_FALSE(channel.Ready());
}

}  // namespace
}  // namespace quire
