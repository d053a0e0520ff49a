/*
 * Reads whole files into memory under a size limit and replaces files so that a reader of the
 * target path finds the old contents or the new, not a mixture. Reading goes from opening the
 * path, through checks on what the descriptor refers to, to a bounded loop. Writing fills a
 * temporary file beside the target, then renames it and flushes the directory. Reasons for a
 * failure come from errno, so they are built right after the call that failed.
 */
#include "bind/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bind/temporary_file.h"

namespace quire {
namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; a failure here leaves a whole file in place, so it is not
// reported.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Reads to the end of the input, or to one byte past `limit`, which makes it too large.
void ReadUpTo(int fd, size_t limit, FileBytes& result) {
  // The loop runs while the limit is not passed, and room allows for one extra byte. With a limit
  // of 100, an input of exactly 100 bytes gets one more read of 1 byte, which returns 0 and means
  // success; a 101st byte ends the loop as too large.
  uint8_t buffer[65536];
  while (result.bytes.size() <= limit) {
    const size_t room = std::min(sizeof buffer, limit + 1 - result.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = Reason("cannot read");
      return;
    }
    if (n == 0) {
      result.ok = true;
      return;
    }
    result.bytes.insert(result.bytes.end(), buffer, buffer + n);
  }
  // The partial contents are dropped, so a result marked too large carries no bytes.
  result.bytes = {};
  result.too_large = true;
}

FileBytes ReadOpenFile(int fd, size_t limit) {
  FileBytes result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = Reason("cannot read");
    return result;
  }
  // Opening a directory for reading succeeds, so it has to be told apart here to get a plain
  // message.
  if (S_ISDIR(st.st_mode)) {
    result.error = "cannot read: it is a directory";
    return result;
  }
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
    result.too_large = true;
    result.file_size = static_cast<uint64_t>(st.st_size);
    return result;
  }
  // The size of a regular file is only a hint (a file in /proc says 0): the read is bounded all
  // the same.
  if (S_ISREG(st.st_mode)) result.bytes.reserve(static_cast<size_t>(st.st_size));
  ReadUpTo(fd, limit, result);
  return result;
}

// Everything between creating the temporary file and renaming it.
std::string Fill(TemporaryFile& file, std::span<const uint8_t> bytes, mode_t mode) {
  if (!WriteAll(file.fd(), bytes)) return Reason("cannot write");
  // Setting the mode on the descriptor is not subject to the umask, and doing it before fsync lets
  // the flush cover it. The close is checked too, since some file systems report a failed write
  // only then.
  if (::fchmod(file.fd(), mode) != 0) return Reason("cannot set its mode");
  if (::fsync(file.fd()) != 0 || !file.Close()) return Reason("cannot write");
  return "";
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A short write just moves the span forward, and the loop goes on with the remainder.
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

FileBytes ReadFileBytes(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FileBytes result;
    result.error = Reason("cannot read");
    return result;
  }
  FileBytes result = ReadOpenFile(fd, limit);
  ::close(fd);
  return result;
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t mode) {
  const std::string directory = DirectoryOf(path);
  // The temporary file shares the target's directory because a rename cannot cross file systems.
  // For "out/book" the pattern is "out/.book.tmp-XXXXXX".
  TemporaryFile file(directory + "/." + BaseName(path) + ".tmp-XXXXXX");
  if (file.fd() < 0) return Reason("cannot create a file in " + directory);
  const std::string fault = Fill(file, bytes, mode);
  if (!fault.empty()) return fault;
  if (!file.Place(path)) return Reason("cannot write");
  SyncDirectory(directory);
  return "";
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // A path that cannot be examined, such as an output not yet created, counts as a different file.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace quire
