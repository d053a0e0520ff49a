// A bind cut short by Ctrl-C, SIGTERM or a hangup leaves no temporary file beside its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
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

  // Forks a child that binds the image into "out".
  pid_t StartBind() {
    const pid_t child = ::fork();
    if (child == 0) {
      std::ostringstream out;
      std::ostringstream err;
      ::_exit(RunBindCommand({"--image", Path("book.img"), "--reader", Path("reader"), "-o", Path("out")},
                             environment_, out, err));
    }
    EXPECT_GT(child, 0);
    return child;
  }

  // Binds in a child and sends it `signal` as soon as its temporary file is seen, so that the
  // signal comes while the file is there (or, at the latest, just as the file takes its place).
  // A bind that ends before its file is seen is begun again. Returns the child's wait status, or
  // nothing when no bind was caught at all.
  std::optional<int> InterruptedBind(int signal) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const pid_t child = StartBind();
      int status = 0;
      bool ended = false;
      while (LeftBehind().empty() && !ended) ended = ::waitpid(child, &status, WNOHANG) == child;
      if (ended) continue;
      ::kill(child, signal);
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      return status;
    }
    return std::nullopt;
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
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int run = 0; run < 100; ++run) {
    const int signal = kSignals[run % 3];
    const std::optional<int> status = InterruptedBind(signal);
    ASSERT_TRUE(status.has_value()) << "no bind was caught with its temporary file, run " << run;
    if (WIFSIGNALED(*status)) {
      // The handler ends the process by the signal itself, so that its parent can tell.
      EXPECT_EQ(WTERMSIG(*status), signal) << "run " << run;
    } else {
      // The file had taken its place and the bind ended before the signal came.
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "run " << run;
    }
    ASSERT_EQ(LeftBehind(), std::vector<std::string>{}) << "run " << run << ", signal " << signal;
  }
}

}  // namespace
}  // namespace quire
