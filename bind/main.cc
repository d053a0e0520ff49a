// quire-bind: writes a book into a copy of the Quire reader.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "bind/bind_command.h"

namespace {

std::string SelfExecutable() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

int Run(int argc, char** argv) {
  // An output pipe or FIFO whose reader goes away fails the write, and that is reported as a
  // fault of the output like any other, instead of ending the binder without a word.
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) is a write that fails with EFBIG, reported, and the temporary
  // file removed, instead of SIGXFSZ ending the binder without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  quire::BindEnvironment environment;
  environment.self_executable = SelfExecutable();
  if (const char* path = std::getenv("PATH")) environment.path_variable = path;
  return quire::RunBindCommand(args, environment, std::cout, std::cerr);
}

}  // namespace

// Whatever goes wrong ends in one line and a plain failure status, never in an abort: a script
// that binds books tells a refused book by the status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "quire-bind: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "quire-bind: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "quire-bind: stopped by an unexpected fault\n";
  }
  return 1;
}
