#include "output/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace quire {

bool FileExists(const std::string& name) {
  struct stat found {};
  if (lstat(name.c_str(), &found) != 0) return false;
  return !S_ISDIR(found.st_mode);
}

BufferedFile::~BufferedFile() {
  if (fd_ >= 0) close(fd_);
}

// Opened without blocking, so that a FIFO without a reader fails at once (ENXIO) instead of
// holding the reader until someone opens it, and kept so: a write that finds no room waits in
// RoomWait's short polls, never in the kernel.
bool BufferedFile::Create(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (isatty(fd)) {  // text sent to a terminal would land among what it shows
    close(fd);
    return false;
  }
  fd_ = fd;
  used_ = 0;
  failed_ = false;
  broken_ = false;
  stopped_ = false;
  written_path_.clear();
  struct stat opened {};
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    if (char* resolved = realpath(name.c_str(), nullptr)) {
      written_path_ = resolved;
      std::free(resolved);
    }
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
  }
  return true;
}

// What the buffer holds goes out; after a failure it is dropped, as what could be written stays
// written and the caller stops. Once a write was stopped or stalled, every later one fails at
// once, so that the caller's way out never waits again.
void BufferedFile::Flush() {
  const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), used_);
  used_ = 0;
  if (broken_) {
    failed_ = true;
    return;
  }
  switch (BoundedWrite(fd_, bytes, room_)) {
    case WriteOutcome::kWritten:
      return;
    case WriteOutcome::kStopped:
      stopped_ = true;
      broken_ = true;
      break;
    case WriteOutcome::kStalled:
      broken_ = true;
      break;
    case WriteOutcome::kFailed:
      break;
  }
  failed_ = true;
}

bool BufferedFile::Close() {
  if (fd_ < 0) return true;
  if (used_ > 0) Flush();
  const bool flushed = !failed_;
  const bool closed = close(fd_) == 0 || errno == EINTR;  // after EINTR the descriptor is gone too
  fd_ = -1;
  failed_ = !(flushed && closed);
  return !failed_;
}

void BufferedFile::CloseAndDelete() {
  used_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (written_path_.empty()) return;
  struct stat now {};
  // Only the very file that was written: the name may have been given to another since.
  if (lstat(written_path_.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == device_ &&
      now.st_ino == inode_) {
    unlink(written_path_.c_str());
  }
}

}  // namespace quire
