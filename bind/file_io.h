// The binder's file services: bounded whole-file reads, atomic writes and the same-file test.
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
  std::string error;       // a reason to put after the file's name
  bool too_large = false;  // the file holds more than the limit (error is empty then)
  // The size of a regular file refused as too large; 0 for any other input, whose size is not
  // known beyond the limit.
  uint64_t file_size = 0;
};

// Reads a whole file of at most `limit` bytes. A regular file larger than that is refused by its
// size before a byte of it is read; any other input (a pipe, a device) is read no further than one
// byte past the limit, so that an endless one cannot fill the memory.
FileBytes ReadFileBytes(const std::string& path, size_t limit);

// Writes a temporary file in the target's directory, gives it `mode`, flushes it to the disk and
// renames it over `path`, so that `path` is either untouched or whole. The temporary file is
// removed on every failure, and when SIGINT, SIGTERM or SIGHUP end the process meanwhile.
// Returns the empty string on success, else a reason to put after the target's name.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// Writes all of `bytes`, going on after a signal cuts a write short.
bool WriteAll(int fd, std::span<const uint8_t> bytes);

// Both paths exist and name one file (the same inode, through links too).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace quire
