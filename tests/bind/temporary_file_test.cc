/*
 * Follows a temporary file from its creation to its end: it goes away with its object unless Place
 * has given it its final name, only one may exist at a time, and signals are handled just while it
 * does. Each test works in a new folder, so an empty folder shows that nothing was left behind.
 */
#include "bind/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempFolder("quire-temporary-test-");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lies inside dir_, so Empty() also sees a file that was not removed.
  std::string Template() const { return dir_ + "/.out.tmp-XXXXXX"; }
  bool Empty() const { return fs::is_empty(dir_); }

  static bool HandledByDefault(int signal) {
    // With a null new action, sigaction only reports the current one and changes nothing.
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler == SIG_DFL;
  }

  std::string dir_;
};

TEST_F(TemporaryFileTest, GoesAwayUnlessPlaced) {
  {
    TemporaryFile file(Template());
    ASSERT_GE(file.fd(), 0);
    EXPECT_TRUE(fs::exists(file.name()));
  }
  EXPECT_TRUE(Empty());
  {
    TemporaryFile file(Template());
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(file.Place(dir_ + "/out"));
  }
  EXPECT_TRUE(fs::exists(dir_ + "/out"));
}

TEST_F(TemporaryFileTest, OnlyOneAtATime) {
  TemporaryFile first(Template());
  ASSERT_GE(first.fd(), 0);
  // The first object must still be alive here; its file is what makes this one fail with EBUSY.
  TemporaryFile second(Template());
  EXPECT_EQ(second.fd(), -1);
  EXPECT_EQ(errno, EBUSY);
}

TEST_F(TemporaryFileTest, HandlesTheSignalsOnlyWhileTheFileExists) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ASSERT_TRUE(HandledByDefault(signal));
  {
    TemporaryFile file(Template());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_FALSE(HandledByDefault(signal)) << signal;
    ASSERT_TRUE(file.Place(dir_ + "/out"));
    // Still inside the scope: Place itself gives the signals back, without waiting for the
    // destructor. The block after this one covers the other way out, a file that is never placed.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(HandledByDefault(signal)) << signal;
  }
  { TemporaryFile file(Template()); }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(HandledByDefault(signal)) << signal;
}

// Under nohup a hangup must not end the bind.
TEST_F(TemporaryFileTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  // Signal actions belong to the whole process, so the old one is kept and put back at the end for
  // the tests that follow.
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  {
    TemporaryFile file(Template());
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGHUP, &before, nullptr);
}

// The signal removes the file and still ends the process by itself, so the parent can tell.
TEST_F(TemporaryFileTest, ASignalRemovesTheFileAndEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // The signal is raised in a child so that the test process survives it. If the child outlives
    // the signal, _exit ends it without running the destructor, so a file the signal did not
    // remove stays for Empty() to find.
    const pid_t child = ::fork();
    if (child == 0) {
      TemporaryFile file(Template());
      ::raise(signal);
      ::_exit(file.fd() >= 0 ? 0 : 2);  // not reached when the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An ordinary exit fails here whatever its code; the child must have died of this very signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "signal " << signal << ", status " << status;
    EXPECT_TRUE(Empty()) << "signal " << signal;
  }
}

}  // namespace
}  // namespace quire
