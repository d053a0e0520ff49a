// Runs a program with the reader's largest memory out of the way: the region (the book area,
// whole pages) is written to a swap file, its pages are given back to the system while the
// program runs, and it is read back into the same addresses afterwards.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quire {

inline constexpr size_t kSwapBlockSize = 32768;
// The exit code of a reader whose region could not be read back: its memory is no longer whole.
inline constexpr int kSwapReadBackFailed = 254;
// The result of a swapped run that did not take place.
inline constexpr int kSwapFailed = 1;

class SwapExecutor {
 public:
  // Free bytes on the file system that holds `path`; empty when that cannot be told.
  using FreeSpace = std::function<std::optional<uint64_t>(const std::string& path)>;

  // `region`: the memory that moves out; only its whole pages, aligned to the system's page size,
  // do. Registers the exit routine that removes a swap file left at any end.
  explicit SwapExecutor(std::span<uint8_t> region, FreeSpace free_space = StatvfsFreeSpace);
  ~SwapExecutor();
  SwapExecutor(const SwapExecutor&) = delete;
  SwapExecutor& operator=(const SwapExecutor&) = delete;

  // Makes the swap file at `swap_path` (created exclusively, mode 0600) when the free space there
  // is larger than BytesToSwap. False, and nothing made, otherwise, also when a swap file is held
  // already or there is nothing to move.
  bool PrepareSwap(const std::string& swap_path);
  // Writes the region out in blocks of 32 KiB and commits it, gives its pages back, runs `run`,
  // and reads the region back. Returns what `run` returns, or 1 when the region could not be
  // written out or given back (the reader is then untouched). A failed read-back ends the process
  // at once with exit code 254.
  int SwapAndRun(const std::function<int()>& run);
  // Closes and removes the swap file.
  void ReleaseSwap();

  int64_t BytesToSwap() const { return static_cast<int64_t>(pages_.size()); }
  bool SwapFileInUse() const { return fd_ >= 0; }

  static std::optional<uint64_t> StatvfsFreeSpace(const std::string& path);

 private:
  bool WriteOut();
  void ReadBack();

  std::span<uint8_t> pages_;
  FreeSpace free_space_;
  int fd_ = -1;
  std::string path_;
};

}  // namespace quire
