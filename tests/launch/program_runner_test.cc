/*
 * Starts real programs and shell scripts from the test process and judges them by the result code,
 * by what a script wrote to a file and by whether a child is left over. StartAndWait is tested on
 * its own first, then RunProgram on top of a SwapExecutor, with TMPDIR pointing at a private
 * folder where a swap file can be looked for. Environment and signal actions belong to the whole
 * process, so tests that change them put them back.
 */
#include "launch/program_runner.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

using testing::TempFolder;

// waitpid gives 0 while a child still runs and a process id for one that ended unreaped; -1 with
// ECHILD means no child is left in either state.
bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(StartAndWaitTest, AStartThatFailsSaysWhyInTheLoadersCodes) {
  TempFolder folder;
  mkdir(folder.At("dir").c_str(), 0755);
  std::ofstream(folder.At("text")) << "not a program\n";
  // With the execute bit set, only the contents can make this one fail. "locked" is the reverse: a
  // good first line without the bit, which stops even root.
  chmod(folder.At("text").c_str(), 0755);
  std::ofstream(folder.At("locked")) << "#!/bin/sh\n";
  chmod(folder.At("locked").c_str(), 0644);
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {folder.At("none"), run_result::kNotFound},
      {"none-here-either", run_result::kNotFound},
      {folder.At("nodir/prog"), run_result::kPathNotFound},
      {folder.At("text/prog"), run_result::kPathNotFound},  // a file on the way
      {folder.At("dir"), run_result::kAccessDenied},
      {folder.At("locked"), run_result::kAccessDenied},
      {folder.At("text"), run_result::kBadFormat},  // no "#!" and no binary format: no shell is tried
  };
  for (const auto& c : cases) EXPECT_EQ(StartAndWait(c.path, "p", ""), c.result) << c.path;
  EXPECT_TRUE(NoChildLeft());
}

TEST(StartAndWaitTest, AProgramThatRanCountsWhateverItsEnd) {
  TempFolder folder;
  EXPECT_EQ(StartAndWait("/bin/true", "true", ""), run_result::kRan);
  EXPECT_EQ(StartAndWait("/bin/false", "false", ""), run_result::kRan);
  EXPECT_EQ(StartAndWait(folder.Script("killed", "kill -9 $$"), "killed", ""), run_result::kRan);
  EXPECT_TRUE(NoChildLeft());
}

TEST(StartAndWaitTest, TheParametersAreSplitAtRunsOfBlanksAndCut) {
  TempFolder folder;
  const std::string script = folder.Script("args", "printf '%s|' \"$0\" \"$#\" \"$@\" > \"$QUIRE_TEST_OUT\"");
  setenv("QUIRE_TEST_OUT", folder.At("out").c_str(), 1);  // the reader's environment reaches it
  // The script's own path comes first, not ARGS, since the kernel puts the path there for a "#!"
  // file. The tab does not split, so the count is 2.
  StartAndWait(script, "ARGS", "  a   b\tc  ");
  EXPECT_EQ(TempFolder::Read(folder.At("out")), script + "|2|a|b\tc|");
  // 120 + 1 + 20 characters go in and 120 + 1 + 5 arrive: the cut is at 126.
  StartAndWait(script, "ARGS", std::string(120, 'x') + " " + std::string(20, 'y'));
  EXPECT_EQ(TempFolder::Read(folder.At("out")), script + "|2|" + std::string(120, 'x') + "|yyyyy|");
  unsetenv("QUIRE_TEST_OUT");
}

// The program gets the signals the reader ignores (while it runs, an interrupt and a quit; and a
// broken pipe always) at their defaults.
TEST(StartAndWaitTest, TheSignalsTheReaderIgnoresAreAtTheirDefaultsInTheProgram) {
  TempFolder folder;
  // An ignored signal stays ignored across fork and exec, unlike a handled one, so the program has
  // the default only if it is set in between.
  signal(SIGINT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  const std::string script = folder.Script("sigs", "grep SigIgn /proc/$$/status > " + folder.At("out"));
  StartAndWait(script, "sigs", "");
  // Put back before the ASSERT below, which leaves the test when it fails.
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  const std::string line = TempFolder::Read(folder.At("out"));
  ASSERT_EQ(line.substr(0, 8), "SigIgn:\t");
  const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
  // Signal n is bit n - 1 of the mask: SIGINT is 2, so 0x2; SIGPIPE is 13, so 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST(StartAndWaitTest, AnEnvironmentTooLargeToStartWithIsNotEnoughMemory) {
  // Linux refuses a single environment string of more than 32 pages, 131072 bytes with 4 KiB
  // pages, so even /bin/true cannot be started.
  setenv("QUIRE_TEST_HUGE", std::string(300000, 'h').c_str(), 1);
  EXPECT_EQ(StartAndWait("/bin/true", "true", ""), run_result::kNoMemory);
  unsetenv("QUIRE_TEST_HUGE");
}

class RunProgramTest : public ::testing::Test {
 protected:
  RunProgramTest() {
    const char* tmpdir = std::getenv("TMPDIR");
    // An optional keeps an unset TMPDIR apart from an empty one, so that the destructor restores
    // either exactly.
    saved_tmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    setenv("TMPDIR", swap_.path().c_str(), 1);
    region_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kRegion));
    // Byte i holds i * 7 modulo 256, so byte 37 is 3 (259 - 256); a page that came back zeroed
    // would show.
    for (size_t i = 0; i < kRegion; ++i) region_[i] = static_cast<uint8_t>(i * 7);
  }
  ~RunProgramTest() override {
    if (saved_tmpdir_) setenv("TMPDIR", saved_tmpdir_->c_str(), 1); else unsetenv("TMPDIR");
    std::free(region_);
  }
  static constexpr size_t kRegion = 16 * 4096;
  TempFolder folder_;
  TempFolder swap_;
  std::optional<std::string> saved_tmpdir_;
  uint8_t* region_ = nullptr;
};

// The program sees the swap file; once it is back, the file is gone and the region as it was.
TEST_F(RunProgramTest, ASwappedRunLeavesNoSwapFile) {
  SwapExecutor executor({region_, kRegion});
  ProgramRunner runner(executor);
  const std::string script = folder_.Script("look", "ls -l " + swap_.path() + " > " + folder_.At("seen"));
  EXPECT_EQ(runner.RunProgram(script, "", false), run_result::kRan);
  EXPECT_NE(TempFolder::Read(folder_.At("seen")).find("qxswap1.$$$"), std::string::npos);
  // The listing gives the file's size, 65536: the whole region was written before the program
  // started.
  EXPECT_NE(TempFolder::Read(folder_.At("seen")).find(std::to_string(kRegion)), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(swap_.path()));
  for (size_t i = 0; i < kRegion; ++i) ASSERT_EQ(region_[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_EQ(runner.RunResult(), run_result::kRan);
}

TEST_F(RunProgramTest, MinusSOrNoRoomMeansAPlainRun) {
  SwapExecutor executor({region_, kRegion});
  ProgramRunner runner(executor);
  const std::string script = folder_.Script("look", "ls " + swap_.path() + " > " + folder_.At("seen"));
  runner.RunProgram(script, "", true);
  EXPECT_EQ(TempFolder::Read(folder_.At("seen")), "");
  // Free space equal to the region is not enough, since a swap file needs more than that; the
  // program still runs, and lists an empty folder.
  SwapExecutor full({region_, kRegion}, [](const std::string&) { return std::optional<uint64_t>(kRegion); });
  ProgramRunner on_full(full);
  on_full.RunProgram(script, "", false);
  EXPECT_EQ(TempFolder::Read(folder_.At("seen")), "");
}

TEST_F(RunProgramTest, ANameFoundNowhereIsStillTriedAndAnEmptyOneIsNot) {
  SwapExecutor executor({});
  ProgramRunner runner(executor);
  EXPECT_EQ(runner.RunProgram("no-such-quire-program", "", false), run_result::kNotFound);
  // The finer code for a missing directory shows that the start itself was tried after the search
  // found nothing.
  EXPECT_EQ(runner.RunProgram(folder_.At("nodir/prog"), "", false), run_result::kPathNotFound);
  EXPECT_EQ(runner.RunProgram("", "", false), run_result::kNotFound);
  EXPECT_TRUE(std::filesystem::is_empty(swap_.path()));
}

}  // namespace
}  // namespace quire
