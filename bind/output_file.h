// Writing the binder's output to whatever -o names: a regular file is replaced whole, a device or
// a FIFO is written into and stays what it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace quire {

// Writes `bytes` to `path`:
// - a regular file, or a name that does not exist yet, is written beside itself and renamed into
//   place with `mode` (see WriteFileAtomically);
// - a symbolic link is followed: its target is replaced, or created when the link dangles, and the
//   link stays;
// - a device or a FIFO is opened and written into, keeping its own mode; a FIFO that no one reads
//   is refused at once instead of waiting for a reader;
// - a directory or a socket is refused.
// Returns the empty string on success, else a reason to put after `path`.
std::string WriteOutput(const std::string& path, std::span<const uint8_t> bytes, mode_t mode);

}  // namespace quire
