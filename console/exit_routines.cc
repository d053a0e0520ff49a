#include "console/exit_routines.h"

#include <array>
#include <atomic>
#include <cstdlib>

namespace quire {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<ExitRoutine>::is_always_lock_free,
              "the break end runs the routines from a signal handler");

// Process-wide, because a signal handler runs them. Registration fills a place before it counts
// it, so a handler never sees a place half written.
struct Routines {
  std::array<std::atomic<ExitRoutine>, kMaxExitRoutines> routine{};
  std::array<std::atomic<bool>, kMaxExitRoutines> ran{};
  std::atomic<int> count{0};
};
Routines g_routines;

}  // namespace

bool RegisterExitRoutine(ExitRoutine routine) {
  const int count = g_routines.count.load();
  for (int i = 0; i < count; ++i) {
    if (g_routines.routine[static_cast<size_t>(i)].load() == routine) return true;
  }
  if (count == kMaxExitRoutines) return false;
  if (count == 0) std::atexit(RunExitRoutines);
  g_routines.routine[static_cast<size_t>(count)].store(routine);
  g_routines.count.store(count + 1);
  return true;
}

void RunExitRoutines() {
  for (int i = g_routines.count.load() - 1; i >= 0; --i) {
    const auto slot = static_cast<size_t>(i);
    if (!g_routines.ran[slot].exchange(true)) g_routines.routine[slot].load()();
  }
}

}  // namespace quire
