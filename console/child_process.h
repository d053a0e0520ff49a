// How a program the reader starts (a printer command, a program the book names) begins: with the
// signals the reader handles or ignores at their defaults and none blocked, whatever the reader
// has set for itself at that moment.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace quire {

class ChildSpawnAttributes {
 public:
  ChildSpawnAttributes();
  ~ChildSpawnAttributes();
  ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
  ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// While it lives, `pid` is the program the reader has started and waits for: when the reader is
// ended from outside (SIGTERM, SIGHUP), the signal is passed on to the program, which is given a
// short while to end first.
class RunningProgram {
 public:
  explicit RunningProgram(pid_t pid);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
};

}  // namespace quire
