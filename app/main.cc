/*
 * Hands the arguments and the bound book to RunReader and returns its exit code.
 */
#include <string>
#include <vector>

#include "app/book_area.h"
#include "app/entry.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quire::RunReader(argc > 0 ? argv[0] : "", args, quire::BoundImage(), quire::BookAreaPages());
}
