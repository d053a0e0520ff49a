// The file the T command writes: created or truncated without ever blocking the reader, written
// one byte at a time through a 1024-byte buffer, every operation's outcome kept for CheckIo.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quire {

inline constexpr size_t kOutputBufferSize = 1024;

// Whether `name` names something a create would open or replace: anything the file system shows
// under the name but a directory, a symbolic link that leads nowhere included. It needs no right
// to read the file.
bool FileExists(const std::string& name);

class BufferedFile {
 public:
  BufferedFile() = default;
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Creates `name`, or truncates it when it exists. Fails for a name nothing can take the text
  // under: a directory, a missing or unwritable directory, a FIFO that nobody reads, a terminal.
  bool Create(const std::string& name);
  void Put(uint8_t byte) {
    buffer_[used_++] = byte;
    if (used_ == buffer_.size()) Flush();
  }
  // CR LF.
  void PutLineEnd() {
    Put('\r');
    Put('\n');
  }
  // Whether the last operation failed; reading it clears it.
  bool CheckIo() {
    const bool failed = failed_;
    failed_ = false;
    return failed;
  }
  // Writes what the buffer holds and closes; false when that failed.
  bool Close();
  // Closes and removes what was written: the file the name led to when it was created, if that
  // is a regular file. A device or a FIFO is only closed.
  void CloseAndDelete();

 private:
  void Flush();

  int fd_ = -1;
  std::array<uint8_t, kOutputBufferSize> buffer_{};
  size_t used_ = 0;
  bool failed_ = false;
  // Where a regular file that was created lives, for CloseAndDelete: the path with every link
  // followed and the file's identity.
  std::string written_path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace quire
