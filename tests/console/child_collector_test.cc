#include "console/child_collector.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "console/child_process.h"
#include "console/keyboard.h"
#include "console/memory_terminal.h"
#include "console/screen.h"

extern char** environ;

namespace quire {
namespace {

// A child that exits with `code` at once; returned once it has ended, its status not yet taken.
pid_t EndedChild(int code) {
  const pid_t pid = fork();
  if (pid == 0) _exit(code);
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  return pid;
}

bool Collected(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildCollectorTest, CollectsItsOwnChildrenThatEndedAndNoOtherChild) {
  ChildCollector children;
  const pid_t own = EndedChild(0);
  const pid_t other = EndedChild(7);  // as a program the launcher waits for
  children.Add(own);
  children.CollectEnded();
  EXPECT_TRUE(children.empty());
  EXPECT_TRUE(Collected(own));
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);  // its status is still there for its own wait
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

TEST(ChildCollectorTest, AChildStillRunningIsKeptUntilItEnds) {
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(gate[1]);
    char byte;
    [[maybe_unused]] const ssize_t n = read(gate[0], &byte, 1);
    _exit(0);
  }
  close(gate[0]);
  ChildCollector children;
  children.Add(pid);
  children.CollectEnded();
  EXPECT_TRUE(children.Holds(pid));
  close(gate[1]);  // it reads the end and exits
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  children.CollectEnded();
  EXPECT_FALSE(children.Holds(pid));
  EXPECT_TRUE(Collected(pid));
}

// The in-memory terminal reports the end of a child among the keys: the wait for a key collects
// it and goes on to the key.
TEST(ChildCollectorTest, TheKeyboardCollectsWhenTheTerminalReportsAChildEnded) {
  MemoryTerminal terminal;
  Screen screen(25);
  ChildCollector children;
  Keyboard keyboard(terminal, screen, &children);
  const pid_t pid = EndedChild(0);
  children.Add(pid);
  terminal.Type("a");
  terminal.ReportChildEnded();
  terminal.Type("b");
  EXPECT_EQ(keyboard.KeyRead(), 'a');
  EXPECT_TRUE(children.Holds(pid));  // nothing reported yet
  EXPECT_EQ(keyboard.KeyRead(), 'b');
  EXPECT_FALSE(keyboard.ExtendedKey());
  EXPECT_TRUE(children.empty());
  EXPECT_TRUE(Collected(pid));
}

// A child starts with the signals the reader ignores at their defaults: a file-size limit ends
// it as it would any program.
TEST(ChildSpawnAttributesTest, TheSizeLimitsSignalIsAtItsDefaultInAChild) {
  char name[] = "/tmp/quire-sigs-XXXXXX";
  const int out = mkstemp(name);
  ASSERT_GE(out, 0);
  close(out);
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  const ChildSpawnAttributes attributes;
  const std::string script = std::string("grep SigIgn /proc/$$/status > ") + name;
  char sh[] = "/bin/sh";
  char dash_c[] = "-c";
  std::string body = script;
  char* argv[] = {sh, dash_c, body.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, "/bin/sh", nullptr, attributes.get(), argv, environ);
  signal(SIGXFSZ, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  std::string line;
  std::getline(std::ifstream(name), line);
  unlink(name);
  ASSERT_EQ(line.substr(0, 8), "SigIgn:\t");
  const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

}  // namespace
}  // namespace quire
