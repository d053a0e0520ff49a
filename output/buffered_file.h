// The file the T command writes: created or truncated without ever blocking the reader, written
// one byte at a time through a 1024-byte buffer, every operation's outcome kept for CheckIo. What
// cannot take the buffer now (a FIFO whose reader is slow) is waited for as RoomWait says.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/bounded_write.h"

namespace quire {

inline constexpr size_t kOutputBufferSize = 1024;

// Whether `name` names something a create would open or replace: anything the file system shows
// under the name but a directory, a symbolic link that leads nowhere included. It needs no right
// to read the file.
bool FileExists(const std::string& name);

class BufferedFile {
 public:
  explicit BufferedFile(RoomWait room = RoomWait()) : room_(std::move(room)) {}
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
  // Whether the last operation failed; reading it clears it. A write that was stopped, or that
  // the destination took nothing of for the stall limit, failed too.
  bool CheckIo() {
    const bool failed = failed_;
    failed_ = false;
    return failed;
  }
  // The user stopped a write that waited for room. Nothing more is written from then on.
  bool Stopped() const { return stopped_; }
  // Writes what the buffer holds and closes; false when that failed.
  bool Close();
  // Closes and removes what was written: the file the name led to when it was created, if that
  // is a regular file. A device or a FIFO is only closed.
  void CloseAndDelete();

 private:
  void Flush();

  int fd_ = -1;
  RoomWait room_;
  std::array<uint8_t, kOutputBufferSize> buffer_{};
  size_t used_ = 0;
  bool failed_ = false;
  bool broken_ = false;   // a write was stopped or stalled: the rest is dropped without waiting
  bool stopped_ = false;
  // Where a regular file that was created lives, for CloseAndDelete: the path with every link
  // followed and the file's identity.
  std::string written_path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace quire
