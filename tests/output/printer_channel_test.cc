#include "output/printer_channel.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

using Clock = std::chrono::steady_clock;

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
  // Until every command the channel started has ended and been collected; false after 10 seconds.
  bool AllCollected() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      children_.CollectEnded();
      if (children_.empty()) return true;
      if (Clock::now() > deadline) return false;
      usleep(10000);
    }
  }
  static bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }
  // How many bytes wait in the pipe or FIFO whose reading end is `fd`.
  static int Waiting(int fd) {
    int count = -1;
    ioctl(fd, FIONREAD, &count);
    return count;
  }
  static double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  testing::TempFolder folder_;
  ChildCollector children_;
};

TEST_F(PrinterChannelTest, AFileIsAppendedToRunByRunAndMadeWhenMissing) {
  PrinterChannel channel(Path("out"), children_);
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
    PrinterChannel channel(destination, children_);
    EXPECT_FALSE(channel.Ready()) << destination;
  }
}

TEST_F(PrinterChannelTest, AFifoWithoutAReaderIsNotReadyAndOneWithAReaderGetsTheJob) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  PrinterChannel channel(Path("fifo"), children_);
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

// The end of the run does not wait for the command: it is collected once it has ended.
TEST_F(PrinterChannelTest, ACommandGetsTheJobOnItsInputAndIsCollected) {
  const std::string script = Script("spool", "exec cat > \"$1\"");
  PrinterChannel channel("|" + script + "  " + Path("job"), children_);
  ASSERT_TRUE(channel.Ready());
  const std::string job = LargeJob();
  Print(channel, job);
  ASSERT_TRUE(AllCollected());
  EXPECT_EQ(Read(Path("job")), job);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(PrinterChannelTest, ACommandIsFoundOnThePathAndStartedOnlyWhenSomethingIsSent) {
  const std::string script = Script("quire-test-spool", "touch \"$1\"; cat > /dev/null");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (folder_.path() + ":" + path).c_str(), 1);
  PrinterChannel channel("|quire-test-spool " + Path("started"), children_);
  EXPECT_TRUE(channel.Ready());
  channel.EndRun();  // cancelled before printing
  EXPECT_TRUE(children_.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("started")));
  ASSERT_TRUE(channel.Ready());
  Print(channel, "x");
  ASSERT_TRUE(AllCollected());
  EXPECT_TRUE(std::filesystem::exists(Path("started")));
  setenv("PATH", path.c_str(), 1);
}

// The test itself does not ignore SIGPIPE, as the reader does: the channel must hold it off.
TEST_F(PrinterChannelTest, ACommandThatGoesAwayEndsNothing) {
  PrinterChannel channel("|" + Script("quits", "exit 3"), children_);
  ASSERT_TRUE(channel.Ready());
  channel.Send("first");
  channel.Flush();
  ASSERT_TRUE(AllCollected());  // it has gone
  Print(channel, LargeJob());
  EXPECT_TRUE(NoChildLeft());
}

// The command takes nothing and would outlive the test by far; the run gives up once the pipe
// has been full for the stall limit, and drops the rest at once, without waiting out the limit
// again for each piece of the job (34 pieces of 4096 bytes: 17 seconds).
TEST_F(PrinterChannelTest, ACommandThatNeverReadsEndsTheRunAtTheStallLimit) {
  const std::string script = Script("stalls", "echo $$ > \"$1\"; exec sleep 60");
  PrinterChannel channel("|" + script + " " + Path("pid"), children_, 500);
  ASSERT_TRUE(channel.Ready());
  const Clock::time_point start = Clock::now();
  Print(channel, LargeJob());
  EXPECT_LT(SecondsSince(start), 10.0);
  ASSERT_FALSE(children_.empty());  // still sleeping
  const pid_t pid = static_cast<pid_t>(std::stoi(Read(Path("pid"))));
  kill(pid, SIGKILL);
  EXPECT_TRUE(AllCollected());
}

TEST_F(PrinterChannelTest, AFifoWhoseReaderStopsReadingEndsTheRunAtTheStallLimit) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  PrinterChannel channel(Path("fifo"), children_, 300);
  ASSERT_TRUE(channel.Ready());
  const Clock::time_point start = Clock::now();
  Print(channel, LargeJob());
  EXPECT_LT(SecondsSince(start), 10.0);
  EXPECT_EQ(Waiting(reader), capacity);  // what the FIFO took, and nothing more
  std::string drained(static_cast<size_t>(capacity), '\0');
  EXPECT_EQ(read(reader, drained.data(), drained.size()), capacity);
  EXPECT_EQ(drained, LargeJob().substr(0, static_cast<size_t>(capacity)));
  // The next run starts afresh.
  ASSERT_TRUE(channel.Ready());
  Print(channel, "next");
  char bytes[8] = {};
  EXPECT_EQ(read(reader, bytes, sizeof bytes), 4);
  close(reader);
}

// A pty whose master nobody reads takes bytes until its buffer is full and then nothing, as a
// serial printer that is offline does. It is opened without blocking and stays so.
TEST_F(PrinterChannelTest, ADeviceThatStopsTakingBytesEndsTheRunAtTheStallLimit) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  PrinterChannel channel(std::string(ttyname(slave)), children_, 300);
  ASSERT_TRUE(channel.Ready());
  const std::string job("\x1b" "E\r\n\f\0\xff", 7);
  Print(channel, job);
  std::string got(16, '\0');
  ASSERT_EQ(read(master, got.data(), got.size()), 7);
  EXPECT_EQ(got.substr(0, 7), job);  // every byte as it was sent

  ASSERT_TRUE(channel.Ready());
  const Clock::time_point start = Clock::now();
  Print(channel, LargeJob());
  EXPECT_LT(SecondsSince(start), 10.0);
  EXPECT_TRUE(channel.Ready());  // opened afresh after the stall
  channel.EndRun();
  close(master);
  close(slave);
}

// Between its short waits a send asks whether the user stopped printing; once told so, the run
// sends nothing more, long before the stall limit.
TEST_F(PrinterChannelTest, AStopWhileASendWaitsEndsTheRunAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  PrinterChannel channel(Path("fifo"), children_);
  ASSERT_TRUE(channel.Ready());
  int asked = 0;
  channel.WatchForStop([&asked] { return ++asked == 3; });
  const Clock::time_point start = Clock::now();
  channel.Send(LargeJob());
  EXPECT_TRUE(channel.Stopped());
  EXPECT_EQ(asked, 3);
  EXPECT_LT(SecondsSince(start), 5.0);  // the stall limit is 10 seconds
  channel.Send(LargeJob());
  channel.EndRun();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Waiting(reader), capacity);
  ASSERT_TRUE(channel.Ready());
  EXPECT_FALSE(channel.Stopped());
  channel.EndRun();
  close(reader);
}

// Raising the size limit's signal is the reader's to ignore; with it ignored, the limit is an
// error of the write, and the rest of the run is dropped.
TEST_F(PrinterChannelTest, AFileAtTheSizeLimitKeepsWhatFittedAndDropsTheRest) {
  PrinterChannel channel(Path("out"), children_);
  ASSERT_TRUE(channel.Ready());
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 10000;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  channel.Send(LargeJob());
  channel.Send("more");
  channel.EndRun();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(Read(Path("out")), LargeJob().substr(0, 10000));
}

// Run in a child whose controlling terminal (and standard input and output) is a pty of its own:
// what it names by /dev/tty or by the pty's own name is refused; another pty is taken.
TEST_F(PrinterChannelTest, TheReadersOwnTerminalIsNeverThePrinterButAnotherTerminalIs) {
  int master = -1;
  int slave = -1;
  int other_master = -1;
  int other_slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
  const std::string own = ttyname(slave);
  const std::string other = ttyname(other_slave);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    ChildCollector children;
    int outcome = 0;
    if (!PrinterChannel("/dev/tty", children).Ready()) outcome |= 1;
    if (!PrinterChannel(own, children).Ready()) outcome |= 2;
    if (PrinterChannel(other, children).Ready()) outcome |= 4;
    _exit(outcome);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1 | 2 | 4);
  for (const int fd : {master, slave, other_master, other_slave}) close(fd);
}

// A device without a port status (here the null device) is ready as long as it can be opened.
TEST_F(PrinterChannelTest, ADeviceWithoutAPortStatusIsReady) {
  PrinterChannel channel("/dev/null", children_);
  ASSERT_TRUE(channel.Ready());
  Print(channel, "gone");
  EXPECT_TRUE(channel.Ready());
}

TEST_F(PrinterChannelTest, UnsetMeansTheFirstPrinterDeviceThatExists) {
  for (const std::string_view device : kDefaultPrinterDevices) {
    if (access(std::string(device).c_str(), F_OK) == 0) GTEST_SKIP() << device << " exists here";
  }
  PrinterChannel channel(std::nullopt, children_);
  EXPECT_FALSE(channel.Ready());
}

}  // namespace
}  // namespace quire
