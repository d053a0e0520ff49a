#include "bind/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

FileBytes ReadOpenFile(int fd, size_t limit) {
  FileBytes result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.error = Reason("cannot read");
    return result;
  }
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
  uint8_t buffer[65536];
  while (result.bytes.size() <= limit) {
    const size_t room = std::min(sizeof buffer, limit + 1 - result.bytes.size());
    const ssize_t n = ::read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = Reason("cannot read");
      return result;
    }
    if (n == 0) {
      result.ok = true;
      return result;
    }
    result.bytes.insert(result.bytes.end(), buffer, buffer + n);
  }
  result.bytes.clear();
  result.too_large = true;
  return result;
}

// Everything after the temporary file exists; on failure the caller removes it. Sets fd to -1
// once it is closed.
std::string FillAndPlace(int& fd, const std::string& temporary, const std::string& path,
                         std::span<const uint8_t> bytes, mode_t mode) {
  if (!WriteAll(fd, bytes)) return Reason("cannot write");
  if (::fchmod(fd, mode) != 0) return Reason("cannot set its mode");
  if (::fsync(fd) != 0) return Reason("cannot write");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return Reason("cannot write");
  if (::rename(temporary.c_str(), path.c_str()) != 0) return Reason("cannot write");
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
  std::string temporary = directory + "/." + BaseName(path) + ".tmp-XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Reason("cannot create a file in " + directory);
  const std::string fault = FillAndPlace(fd, temporary, path, bytes, mode);
  if (!fault.empty()) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return fault;
  }
  SyncDirectory(directory);
  return "";
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace quire
