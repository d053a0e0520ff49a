// The quire-bind command: binding sources or a raw image into a copy of a reader (or into a
// temporary one, to read at once), and extracting the image a reader holds.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quire {

// What the command needs from its process, passed in so that tests can set it.
struct BindEnvironment {
  std::string self_executable;  // where quire-bind itself is (/proc/self/exe)
  std::string path_variable;    // PATH
  // Where --view makes its private folder: TMPDIR, else /tmp.
  std::string temporary_folder = "/tmp";
  // The day of the bind, YYYY-MM-DD, for the information window of a document; empty for none.
  std::string today;
};

// The reader to copy when no --reader is given: the `quire` beside quire-bind, else the first
// executable `quire` on PATH; empty when there is none.
std::string DefaultReader(const BindEnvironment& environment);

// Runs the command with its arguments (without the program name). Help goes to `out`, every
// fault as one line to `err`. Returns the exit status: 0 done, 1 refused, 2 a wrong command line;
// with --view, the reader's own.
int RunBindCommand(const std::vector<std::string>& args, const BindEnvironment& environment,
                   std::ostream& out, std::ostream& err);

}  // namespace quire
