/*
 * Sets up the signal state a spawned program starts with, and reports which pid is being waited
 * for.
 */
#include "console/child_process.h"

#include <signal.h>

#include <initializer_list>

#include "console/tty_modes.h"

namespace quire {

ChildSpawnAttributes::ChildSpawnAttributes() {
  posix_spawnattr_init(&attr_);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                      SIGCHLD}) {
    sigaddset(&defaults, s);
  }
  posix_spawnattr_setsigdefault(&attr_, &defaults);
  // A child inherits the caller's signal mask unless given one; the empty set leaves nothing
  // blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr_, &none);
  // Without these flags posix_spawn ignores both sets stored above.
  posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

ChildSpawnAttributes::~ChildSpawnAttributes() { posix_spawnattr_destroy(&attr_); }

RunningProgram::RunningProgram(pid_t pid) { WatchRunningProgram(pid); }

RunningProgram::~RunningProgram() { WatchRunningProgram(0); }

}  // namespace quire
