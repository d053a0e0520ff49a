#include "launch/swap_executor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>

#include "console/exit_routines.h"

namespace quire {

namespace {

// The swap file to remove should the program end while one is held: process-wide, since the
// exit routines run from a signal handler on the break end.
std::array<char, PATH_MAX> g_swap_path{};
std::atomic<bool> g_swap_held{false};

void RemoveSwapFile() {
  if (g_swap_held.exchange(false)) unlink(g_swap_path.data());
}

// The whole pages of `region`.
std::span<uint8_t> WholePages(std::span<uint8_t> region) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(region.data());
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t end = (start + region.size()) / page * page;
  if (region.empty() || end <= first) return {};
  return {reinterpret_cast<uint8_t*>(first), end - first};
}

}  // namespace

SwapExecutor::SwapExecutor(std::span<uint8_t> region, FreeSpace free_space)
    : pages_(WholePages(region)), free_space_(std::move(free_space)) {
  RegisterExitRoutine(RemoveSwapFile);
}

SwapExecutor::~SwapExecutor() { ReleaseSwap(); }

std::optional<uint64_t> SwapExecutor::StatvfsFreeSpace(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  struct statvfs found {};
  if (statvfs(directory.c_str(), &found) != 0) return std::nullopt;
  return static_cast<uint64_t>(found.f_bavail) * found.f_frsize;
}

bool SwapExecutor::PrepareSwap(const std::string& swap_path) {
  if (SwapFileInUse() || BytesToSwap() <= 0 || swap_path.empty() || swap_path.size() >= g_swap_path.size()) {
    return false;
  }
  const std::optional<uint64_t> free = free_space_(swap_path);
  if (!free || *free <= static_cast<uint64_t>(BytesToSwap())) return false;
  const int fd = open(swap_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = swap_path;
  std::memcpy(g_swap_path.data(), swap_path.c_str(), swap_path.size() + 1);
  g_swap_held.store(true);
  return true;
}

int SwapExecutor::SwapAndRun(const std::function<int()>& run) {
  if (!SwapFileInUse() || !WriteOut()) return kSwapFailed;
  if (madvise(pages_.data(), pages_.size(), MADV_DONTNEED) != 0) return kSwapFailed;
  const int result = run();
  ReadBack();
  return result;
}

// Every block whole, then on disk: a region only half saved must not be given up.
bool SwapExecutor::WriteOut() {
  for (size_t done = 0; done < pages_.size();) {
    const size_t block = std::min(kSwapBlockSize, pages_.size() - done);
    const ssize_t n = pwrite(fd_, pages_.data() + done, block, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(block)) return false;
    done += block;
  }
  return fdatasync(fd_) == 0;
}

// The same blocks back into the same addresses. Without them the reader's memory is not whole,
// and nothing of it may run any more: not even the exit routines.
void SwapExecutor::ReadBack() {
  for (size_t done = 0; done < pages_.size();) {
    const size_t block = std::min(kSwapBlockSize, pages_.size() - done);
    const ssize_t n = pread(fd_, pages_.data() + done, block, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(block)) _exit(kSwapReadBackFailed);
    done += block;
  }
}

void SwapExecutor::ReleaseSwap() {
  if (!SwapFileInUse()) return;
  close(fd_);
  fd_ = -1;
  g_swap_held.store(false);
  unlink(path_.c_str());
  path_.clear();
}

}  // namespace quire
