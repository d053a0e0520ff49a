#include "launch/swap_executor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

using testing::TempFolder;

// Anonymous memory of this process, in bytes, counted page by page (smaps_rollup walks the page
// tables; the VmRSS of /proc/self/status lags by up to 64 pages a thread). Anonymous and not the
// whole Rss, since code pages of the program and its libraries come in as first used, whenever
// that is. Read into a buffer of its own, so that reading the figure does not change it.
long AnonymousBytes() {
  static char text[4096];
  const int fd = open("/proc/self/smaps_rollup", O_RDONLY);
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  static constexpr char kField[] = "\nAnonymous:";
  const char* anonymous = std::strstr(text, kField);
  return anonymous == nullptr ? -1 : std::strtol(anonymous + sizeof kField - 1, nullptr, 10) * 1024;
}

// What else the process may come to hold while the program runs: nothing, but for what the
// address sanitizer's own bookkeeping maps meanwhile.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kOtherGrowth = 128 * 1024;
#else
constexpr long kOtherGrowth = 0;
#endif

class SwapExecutorTest : public ::testing::Test {
 protected:
  SwapExecutorTest() {
    void* pages = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    region_ = {static_cast<uint8_t*>(pages), kRegion};
    for (size_t i = 0; i < kRegion; ++i) region_[i] = static_cast<uint8_t>(i % 251);
  }
  ~SwapExecutorTest() override { munmap(region_.data(), kRegion); }
  bool RegionIntact() const {
    for (size_t i = 0; i < kRegion; ++i) {
      if (region_[i] != static_cast<uint8_t>(i % 251)) return false;
    }
    return true;
  }
  std::string SwapPath() const { return folder_.At("qxswap1.$$$"); }

  static constexpr size_t kRegion = 4 << 20;
  TempFolder folder_;
  std::span<uint8_t> region_;
};

TEST_F(SwapExecutorTest, TheRegionLeavesMemoryWhileTheProgramRunsAndComesBackWhole) {
  SwapExecutor executor(region_);
  ASSERT_EQ(executor.BytesToSwap(), static_cast<int64_t>(kRegion));
  ASSERT_TRUE(executor.PrepareSwap(SwapPath()));
  struct stat made {};
  ASSERT_EQ(stat(SwapPath().c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0600u);
  std::vector<unsigned char> pages(kRegion / 4096);
  const long before = AnonymousBytes();
  long during = 0;
  size_t pages_resident = 0;
  off_t written = 0;
  const int result = executor.SwapAndRun([&] {
    during = AnonymousBytes();
    mincore(region_.data(), kRegion, pages.data());
    for (const unsigned char page : pages) pages_resident += page & 1;
    struct stat swap {};
    stat(SwapPath().c_str(), &swap);
    written = swap.st_size;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(written, static_cast<off_t>(kRegion));
  EXPECT_GE(before - during, static_cast<long>(kRegion) - 4096 - kOtherGrowth)
      << before << " then " << during;
  EXPECT_EQ(pages_resident, 0u);
  EXPECT_TRUE(RegionIntact());
  executor.ReleaseSwap();
  EXPECT_FALSE(std::filesystem::exists(SwapPath()));
  EXPECT_FALSE(executor.SwapFileInUse());
}

TEST_F(SwapExecutorTest, OnlyMoreFreeSpaceThanTheRegionMakesASwapFile) {
  const auto free_of = [](uint64_t bytes) {
    return [bytes](const std::string&) { return std::optional<uint64_t>(bytes); };
  };
  SwapExecutor exactly(region_, free_of(kRegion));
  EXPECT_FALSE(exactly.PrepareSwap(SwapPath()));
  EXPECT_FALSE(std::filesystem::exists(SwapPath()));
  SwapExecutor unknown(region_, [](const std::string&) { return std::optional<uint64_t>(); });
  EXPECT_FALSE(unknown.PrepareSwap(SwapPath()));
  SwapExecutor more(region_, free_of(kRegion + 1));
  EXPECT_TRUE(more.PrepareSwap(SwapPath()));
  EXPECT_FALSE(more.PrepareSwap(folder_.At("second")));  // one is held already
}

TEST_F(SwapExecutorTest, ANameTakenAlreadyOrNoRegionMakesNoSwapFile) {
  std::ofstream(SwapPath()) << "someone else's";
  SwapExecutor executor(region_);
  EXPECT_FALSE(executor.PrepareSwap(SwapPath()));
  EXPECT_EQ(TempFolder::Read(SwapPath()), "someone else's");
  SwapExecutor nothing({});
  EXPECT_EQ(nothing.BytesToSwap(), 0);
  EXPECT_FALSE(nothing.PrepareSwap(folder_.At("other")));
  // Only whole pages move: a region smaller than a page has none.
  SwapExecutor part(region_.subspan(1, 4096));
  EXPECT_EQ(part.BytesToSwap(), 0);
}

TEST_F(SwapExecutorTest, AFailedWriteRunsNothingAndLeavesTheRegionAlone) {
  SwapExecutor executor(region_);
  ASSERT_TRUE(executor.PrepareSwap(SwapPath()));
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 65536;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  bool ran = false;
  const int result = executor.SwapAndRun([&] {
    ran = true;
    return 0;
  });
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(result, kSwapFailed);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(RegionIntact());
  executor.ReleaseSwap();
  EXPECT_FALSE(std::filesystem::exists(SwapPath()));
}

using SwapExecutorDeathTest = SwapExecutorTest;

TEST_F(SwapExecutorDeathTest, ASwapFileCutShortWhileTheProgramRanEndsWith254) {
  SwapExecutor executor(region_);
  ASSERT_TRUE(executor.PrepareSwap(SwapPath()));
  const std::string path = SwapPath();
  EXPECT_EXIT(executor.SwapAndRun([&] { return truncate(path.c_str(), 1000); }),
              ::testing::ExitedWithCode(kSwapReadBackFailed), "");
}

// The exit routine removes a swap file still held when the program ends.
TEST_F(SwapExecutorDeathTest, AnEndWhileASwapFileIsHeldRemovesIt) {
  const std::string path = SwapPath();
  EXPECT_EXIT(
      {
        SwapExecutor* executor = new SwapExecutor(region_);
        executor->PrepareSwap(path);
        std::exit(std::filesystem::exists(path) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace quire
