/*
 * Keeps a list of child pids and polls each without blocking, dropping those that are finished.
 */
#include "console/child_collector.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

namespace quire {

void ChildCollector::Add(pid_t pid) { pids_.push_back(pid); }

void ChildCollector::CollectEnded() {
  std::erase_if(pids_, [](pid_t pid) {
    int status = 0;
    pid_t result;
    do {
      result = waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD means there is no such child left to wait for; 0 means still running, so the pid
    // stays.
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

bool ChildCollector::Holds(pid_t pid) const {
  return std::find(pids_.begin(), pids_.end(), pid) != pids_.end();
}

}  // namespace quire
