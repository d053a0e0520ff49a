// The programs the reader started and nobody waits for (a printer command that outlives the run
// it took a job from). Each is collected as soon as it ends, so that none is left a zombie: the
// terminal reports that a child ended, and the keyboard's wait asks for them to be collected.
#pragma once

#include <sys/types.h>

#include <vector>

namespace quire {

class ChildCollector {
 public:
  ChildCollector() = default;
  ChildCollector(const ChildCollector&) = delete;
  ChildCollector& operator=(const ChildCollector&) = delete;

  void Add(pid_t pid);
  // Collects those of its own that have ended. It asks for each by its pid and never waits: a
  // child someone else waits for (a program the book runs) keeps its status for that wait.
  void CollectEnded();
  bool Holds(pid_t pid) const;
  bool empty() const { return pids_.empty(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace quire
