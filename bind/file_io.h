// The binder's file services: whole-file reads, atomic writes and the same-file test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quire {

struct FileBytes {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string error;  // a reason to put after the file's name
};

FileBytes ReadFileBytes(const std::string& path);

// Writes a temporary file in the target's directory, gives it `mode`, flushes it to the disk and
// renames it over `path`, so that `path` is either untouched or whole. The temporary file is
// removed on every failure. Returns the empty string on success, else a reason to put after the
// target's name.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode);

// Both paths exist and name one file (the same inode, through links too).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace quire
