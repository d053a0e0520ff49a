#include "console/exit_routines.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quire {
namespace {

// The routines are process-wide and run once, so every case runs in a child of its own; the
// routines report through this pipe.
int g_report = -1;

void Say(char c) { [[maybe_unused]] const ssize_t n = write(g_report, &c, 1); }
void RoutineA() { Say('A'); }
void RoutineB() { Say('B'); }
void RoutineC() { Say('C'); }
void RoutineD() { Say('D'); }
void RoutineE() { Say('E'); }

// Runs `body` in a child that then ends with std::exit(0); returns what the routines said.
std::string InChild(void (*body)()) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_report = fds[1];
    body();
    std::exit(0);
  }
  close(fds[1]);
  std::string said;
  char c;
  while (read(fds[0], &c, 1) == 1) said.push_back(c);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (child failed)";
  return said;
}

TEST(ExitRoutinesTest, EachRoutineRunsOnceNewestFirstAtTheNormalEnd) {
  EXPECT_EQ(InChild([] {
              RegisterExitRoutine(RoutineA);
              RegisterExitRoutine(RoutineB);
              RegisterExitRoutine(RoutineA);  // registered before: not again
            }),
            "BA");
}

TEST(ExitRoutinesTest, AnEarlierRunIsNotRepeatedAtExit) {
  EXPECT_EQ(InChild([] {
              RegisterExitRoutine(RoutineA);
              RunExitRoutines();
              RunExitRoutines();
            }),
            "A");
}

TEST(ExitRoutinesTest, PlacesAreLimited) {
  EXPECT_EQ(InChild([] {
              const bool all = RegisterExitRoutine(RoutineA) && RegisterExitRoutine(RoutineB) &&
                               RegisterExitRoutine(RoutineC) && RegisterExitRoutine(RoutineD);
              Say(all ? '+' : '-');
              Say(RegisterExitRoutine(RoutineE) ? '+' : '-');
            }),
            "+-DCBA");
}

}  // namespace
}  // namespace quire
