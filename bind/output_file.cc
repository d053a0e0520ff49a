#include "bind/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "bind/file_io.h"

namespace quire {
namespace {

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

struct Target {
  std::string path;         // the file to replace or create, or the device or FIFO to write into
  bool write_into = false;  // a device or a FIFO, not a file to replace
  bool fifo = false;
  std::string error;  // why the output cannot be written at all
};

Target File(std::string path) { return {std::move(path), false, false, ""}; }
Target Refused(std::string error) { return {"", false, false, std::move(error)}; }

// The real path of an existing file reached through links, so that the temporary file goes
// beside the file itself and the rename lands on it rather than on the link.
Target ExistingFileThroughLinks(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return Refused(Reason("cannot write"));
  return File(real.get());
}

// Where a link that leads nowhere points in the end: the name that writing through it creates.
Target DanglingLinkEnd(std::string path) {
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return File(path);
      return Refused(Reason("cannot write"));
    }
    if (!S_ISLNK(st.st_mode)) return File(path);  // made meanwhile: replaced like any file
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
    return File(path);
  }
  if (S_ISDIR(st.st_mode)) return Refused("is a directory");
  if (S_ISSOCK(st.st_mode)) return Refused("is a socket, which quire-bind cannot write into");
  // A device or a FIFO is opened by the name as given: /dev/stdout leads through /proc to a pipe
  // or a terminal that no path names.
  if (!S_ISREG(st.st_mode)) return {path, true, S_ISFIFO(st.st_mode), ""};
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return ExistingFileThroughLinks(path);
  return File(path);
}

// Opens a device or a FIFO for writing, as it is: no truncation, no new mode. A FIFO is opened
// without waiting, so that one with no reader is a fault to report rather than a binder that
// hangs; the writes then wait for the reader as usual.
int OpenInPlace(const Target& target, std::string& error) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = target.fifo && errno == ENXIO ? "cannot write: the FIFO has no reader" : Reason("cannot write");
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

std::string WriteInPlace(const Target& target, std::span<const uint8_t> bytes) {
  std::string error;
  const int fd = OpenInPlace(target, error);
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
  if (target.write_into) return WriteInPlace(target, bytes);
  return WriteFileAtomically(target.path, bytes, mode);
}

}  // namespace quire
