// A bind cut short by Ctrl-C, SIGTERM or a hangup leaves no temporary file beside its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/bind/bind_rig.h"

namespace quire {
namespace {

class InterruptedBindTest : public BindCommandTest {
 protected:
  void SetUp() override {
    BindCommandTest::SetUp();
    // A big reader makes the time the temporary file exists most of the bind.
    const Bytes code(size_t{4} << 20, 0x90);
    Write("reader", Concat({code, Marker(), Bytes(kImageSize, 0), CodeAfter()}));
    Write("book.img", SmallImage("A book bound again and again."));
  }

  // Forks a child that binds the image into "out" and, unless `signal` is 0, sends it `signal`
  // after `delay`. Returns the child's wait status.
  int BindInChild(int signal, std::chrono::microseconds delay) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::ostringstream out;
      std::ostringstream err;
      ::_exit(RunBindCommand({"--image", Path("book.img"), "--reader", Path("reader"), "-o", Path("out")},
                             environment_, out, err));
    }
    EXPECT_GT(child, 0);
    if (signal != 0) {
      std::this_thread::sleep_for(delay);
      ::kill(child, signal);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }

  // Names in the test directory other than the files the test made and the output.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> left;
    for (const std::string& name : Files()) {
      if (name != "reader" && name != "book.img" && name != "out") left.push_back(name);
    }
    return left;
  }
};

TEST_F(InterruptedBindTest, LeavesNoTemporaryFile) {
  // The quickest of three whole binds sets the span over which the signals are spread.
  auto span = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int whole = BindInChild(0, {});
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0);
    span = std::min(span, std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start));
  }

  std::mt19937 random(20261222);
  std::uniform_int_distribution<int64_t> moment(0, span.count());
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  int interrupted = 0;
  for (int run = 0; run < 100; ++run) {
    const int signal = kSignals[run % 3];
    const int status = BindInChild(signal, std::chrono::microseconds(moment(random)));
    if (WIFSIGNALED(status)) {
      ++interrupted;
      // The handler ends the process by the signal itself, so that its parent can tell.
      EXPECT_EQ(WTERMSIG(status), signal) << "run " << run;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
    }
    ASSERT_EQ(LeftBehind(), std::vector<std::string>{}) << "run " << run << ", signal " << signal;
  }
  // Signals that come after the bind has ended show nothing; most must come before.
  EXPECT_GT(interrupted, 50);
}

}  // namespace
}  // namespace quire
