// Routines that must run however the program ends: the normal end (through std::exit or a return
// from main) and the break end that an outside interrupt causes. They run from a signal handler on
// the break end, so each must be async-signal-safe.
#pragma once

namespace quire {

using ExitRoutine = void (*)();

inline constexpr int kMaxExitRoutines = 4;

// Registers a routine to run at every end that passes through the exit routines. A routine
// registered before is not added again. False when all places are taken.
bool RegisterExitRoutine(ExitRoutine routine);

// Runs every registered routine that has not run yet, the newest first; each runs at most once,
// whichever end calls this first. Async-signal-safe.
void RunExitRoutines();

}  // namespace quire
