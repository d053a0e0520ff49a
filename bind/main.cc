// quire-bind: writes a book into a copy of the Quire reader.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bind/bind_command.h"

namespace {

std::string SelfExecutable() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  quire::BindEnvironment environment;
  environment.self_executable = SelfExecutable();
  if (const char* path = std::getenv("PATH")) environment.path_variable = path;
  return quire::RunBindCommand(args, environment, std::cout, std::cerr);
}
