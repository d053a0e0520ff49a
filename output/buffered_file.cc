#include "output/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
// holding the reader until someone opens it; writes then block as usual.
bool BufferedFile::Create(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (isatty(fd)) {  // text sent to a terminal would land among what it shows
    close(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  used_ = 0;
  failed_ = false;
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
// written and the caller stops.
void BufferedFile::Flush() {
  const uint8_t* data = buffer_.data();
  size_t left = used_;
  used_ = 0;
  while (left > 0) {
    const ssize_t n = write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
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
