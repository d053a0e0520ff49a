// Starts a program named in the book: found by the rules of program_search.h, run without a
// shell with the reader's environment, its parameters split at runs of blanks; swapped (the
// reader's region out of memory while it runs) unless the marker says -S or no swap file can be
// had. The reader waits for it and collects it.
#pragma once

#include <string>

#include "launch/program_search.h"
#include "launch/swap_executor.h"

namespace quire {

// RunResult values, in the codes of the loader of the reader's PC origins.
namespace run_result {
inline constexpr int kRan = 0;
inline constexpr int kNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMemory = 8;
inline constexpr int kBadFormat = 11;
inline constexpr int kOtherFailure = 31;
}  // namespace run_result

// The parameters of one run are cut to this many characters, as a command tail holds.
inline constexpr size_t kMaxParameters = 126;

// What a failed start's errno stands for, for `path` as it was run.
int RunResultForErrno(int error, const std::string& path);

// Starts `path` with argv[0] `name` and the parameters split at runs of blanks, and waits for it
// to end; the signals the reader handles or ignores are at their defaults in it. Returns 0 once
// it has ended, whatever its own exit status, or the code of why it could not start.
int StartAndWait(const std::string& path, const std::string& name, const std::string& parameters);

class ProgramRunner {
 public:
  explicit ProgramRunner(SwapExecutor& executor) : executor_(executor) {}

  // Runs the program the marker names; the result is also RunResult().
  int RunProgram(const std::string& name, const std::string& parameters, bool no_swap);

  int RunResult() const { return run_result_; }
  std::string SwapName() const { return swap_names_.SwapName(); }

 private:
  SwapExecutor& executor_;
  SwapNames swap_names_;
  int run_result_ = 0;
};

}  // namespace quire
