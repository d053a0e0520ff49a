#include "launch/program_runner.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console/child_process.h"
#include "text/strings.h"

extern char** environ;

namespace quire {

namespace {

// Whether the directory part of `path` (the current directory when it has none) is there.
bool DirectoryExists(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  struct stat found {};
  return stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

}  // namespace

int RunResultForErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return DirectoryExists(path) ? run_result::kNotFound : run_result::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return run_result::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return run_result::kAccessDenied;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return run_result::kNoMemory;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
      return run_result::kBadFormat;
    default:
      return run_result::kOtherFailure;
  }
}

int StartAndWait(const std::string& path, const std::string& name, const std::string& parameters) {
  std::vector<std::string> words = SplitAtBlanks(parameters.substr(0, kMaxParameters));
  words.insert(words.begin(), name);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const ChildSpawnAttributes attributes;
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) return RunResultForErrno(error, path);
  const RunningProgram running(pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return run_result::kRan;
}

// The program file found replaces the name. A path that is not found is still tried as it is, and
// the start's own failure tells why (not found, or a directory on the way that is missing); a
// name without a "/" that PATH does not have is not found, and never tried in the current
// directory.
int ProgramRunner::RunProgram(const std::string& name, const std::string& parameters, bool no_swap) {
  const std::optional<std::string> found = FindProgramFile(name, std::getenv("PATH"));
  if (!found && name.find('/') == std::string::npos) return run_result_ = run_result::kNotFound;
  const std::string path = found.value_or(name);
  const std::string swap_path = swap_names_.ChooseIn(SwapDirectory());
  const auto run = [&] { return StartAndWait(path, name, parameters); };
  if (no_swap || !executor_.PrepareSwap(swap_path)) return run_result_ = run();
  run_result_ = executor_.SwapAndRun(run);
  executor_.ReleaseSwap();
  return run_result_;
}

}  // namespace quire
