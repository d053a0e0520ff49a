// --view: a bound reader written into a private folder, run on the binder's own terminal, and
// removed at every end.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace quire {

// Writes `reader` (a whole bound reader) as a program into a new folder of mode 0700 in
// `temporary_folder`, runs it with the binder's standard input, output and error, waits for it,
// and removes the program and the folder. Returns the status the binder ends with: the reader's
// own, or 128 + N for a reader ended by signal N; 1, with a line on `err`, when it could not be
// written or run.
//
// While the reader runs, the binder ignores SIGINT and SIGQUIT, which the terminal sends the
// reader too, and leaves them to it; a SIGTERM or SIGHUP to the binder is passed on to the reader,
// and once the reader has ended and its files are gone the binder ends by that signal itself. One
// of the four that comes before the reader starts ends the binder the same way, leaving nothing.
int ViewBook(std::span<const uint8_t> reader, const std::string& temporary_folder, std::ostream& err);

}  // namespace quire
