#include "bind/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bind/file_io.h"

namespace quire {
namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

struct Target {
  std::string path;  // the file to replace or create, or the device or FIFO to write into
  bool replace = false;
  std::string error;
};

Target Refused(std::string error) { return {"", false, std::move(error)}; }

// The real path of an existing file reached through links, so that the temporary file goes
// beside the file itself and the rename lands on it rather than on the link.
Target ExistingFileThroughLinks(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return Refused(Reason("cannot write"));
  return {real.get(), true, ""};
}

// Where a link that leads nowhere points in the end: the name that writing through it creates.
Target DanglingLinkEnd(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return {path, true, ""};
      return Refused(Reason("cannot write"));
    }
    if (!S_ISLNK(st.st_mode)) return {path, true, ""};
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return Refused(Reason("cannot write"));
    const std::string next(buffer, static_cast<size_t>(n));
    path = next.starts_with('/') ? next : DirectoryOf(path) + "/" + next;
  }
  errno = ELOOP;
  return Refused(Reason("cannot write"));
}

// What the output path names, followed through links.
Target FindTarget(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || path.ends_with('/')) return Refused(Reason("cannot write"));
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return DanglingLinkEnd(path);
    return {path, true, ""};
  }
  if (S_ISDIR(st.st_mode)) return Refused("is a directory");
  if (S_ISSOCK(st.st_mode)) return Refused("is a socket, which quire-bind cannot write into");
  if (!S_ISREG(st.st_mode)) return {path, false, ""};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return ExistingFileThroughLinks(path);
  return {path, true, ""};
}

// Opens a device or a FIFO for writing, as it is: no truncation, no new mode. A FIFO is opened
// without waiting, so that one with no reader is a fault to report rather than a binder that
// hangs; the writes then wait for the reader as usual.
int OpenInPlace(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENXIO ? "cannot write: the FIFO has no reader" : Reason("cannot write");
    return -1;
  }
  struct stat st {};
  // The name was checked before it was opened; a regular file put there since would be written
  // over in place, which is what the rename is there to avoid.
  if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "cannot write: it changed while it was being opened";
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = Reason("cannot write");
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string WriteInPlace(const std::string& path, std::span<const uint8_t> bytes) {
  std::string error;
  const int fd = OpenInPlace(path, error);
  if (fd < 0) return error;
  if (!WriteAll(fd, bytes)) error = Reason("cannot write");
  struct stat st {};
  // A disk holds the bytes only once they are flushed; a terminal, a pipe or /dev/null has no
  // such step.
  if (error.empty() && ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && ::fsync(fd) != 0) {
    error = Reason("cannot write");
  }
  if (::close(fd) != 0 && error.empty()) error = Reason("cannot write");
  return error;
}

}  // namespace

std::string WriteOutput(const std::string& path, std::span<const uint8_t> bytes, mode_t mode) {
  const Target target = FindTarget(path);
  if (!target.error.empty()) return target.error;
  if (!target.replace) return WriteInPlace(target.path, bytes);
  return WriteFileAtomically(target.path, bytes, mode);
}

}  // namespace quire
