// quire-bind: writes a book into a copy of the Quire reader.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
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

// The day of the bind: the local date, or with SOURCE_DATE_EPOCH set (as reproducible builds set
// it) the date in UTC of that second, so that the same sources bind to the same bytes.
std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  char* end = nullptr;
  const long long given = epoch != nullptr ? std::strtoll(epoch, &end, 10) : -1;
  if (epoch != nullptr && *epoch != '\0' && *end == '\0' && given >= 0) {
    now = static_cast<std::time_t>(given);
    if (::gmtime_r(&now, &day) == nullptr) return "";
  } else if (::localtime_r(&now, &day) == nullptr) {
    return "";
  }
  char text[32];
  return std::strftime(text, sizeof text, "%Y-%m-%d", &day) > 0 ? text : "";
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
  if (const char* folder = std::getenv("TMPDIR"); folder != nullptr && *folder != '\0') {
    environment.temporary_folder = folder;
  }
  environment.today = Today();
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
