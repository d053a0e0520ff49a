#include "output/bounded_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

using Clock = RoomWait::Clock;

// A pipe whose reading end nobody reads unless the test does, its writing end open without
// blocking, as the channel and the file keep theirs; and a clock that moves only when the test
// moves it.
class BoundedWriteTest : public ::testing::Test {
 protected:
  BoundedWriteTest() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read_end_ = ends[0];
      write_end_ = ends[1];
      fcntl(write_end_, F_SETFL, O_NONBLOCK);
      fcntl(read_end_, F_SETFL, O_NONBLOCK);
      capacity_ = fcntl(read_end_, F_GETPIPE_SZ);
    }
  }
  ~BoundedWriteTest() override {
    close(read_end_);
    close(write_end_);
  }
  int Waiting() const {
    int count = -1;
    ioctl(read_end_, FIONREAD, &count);
    return count;
  }
  void ReadSome(size_t count) {
    std::string bytes(count, '\0');
    ASSERT_EQ(read(read_end_, bytes.data(), count), static_cast<ssize_t>(count));
  }
  // Each look at the keys takes this long on the test's clock.
  void Advance(int ms) { now_ += std::chrono::milliseconds(ms); }
  RoomWait WaitWith(int stall_limit_ms, StopCheck stop) {
    return RoomWait(stall_limit_ms, std::move(stop), [this] { return now_; });
  }
  static std::string Job(size_t size) { return std::string(size, 'j'); }

  int read_end_ = -1;
  int write_end_ = -1;
  int capacity_ = 0;
  Clock::time_point now_{};
};

TEST_F(BoundedWriteTest, ADestinationThatTakesNothingStallsAtTheLimit) {
  int looks = 0;
  RoomWait room = WaitWith(100, [&] {
    ++looks;
    Advance(30);
    return false;
  });
  EXPECT_EQ(BoundedWrite(write_end_, Job(200000), room), WriteOutcome::kStalled);
  EXPECT_EQ(Waiting(), capacity_);
  EXPECT_EQ(looks, 4);  // at 0, 30, 60 and 90 ms; at 120 the limit is passed
}

// While the reader takes bytes now and then, the write goes on past the limit: it counts from
// the last byte that went out.
TEST_F(BoundedWriteTest, TheStallLimitCountsFromTheLastByteThatWentOut) {
  int looks = 0;
  RoomWait room = WaitWith(100, [&] {
    ++looks;
    Advance(30);
    if (looks % 3 == 0) ReadSome(4096);  // every 90 ms of waiting the reader takes a little
    return false;
  });
  const size_t job = static_cast<size_t>(capacity_) + 5 * 4096;
  EXPECT_EQ(BoundedWrite(write_end_, Job(job), room), WriteOutcome::kWritten);
  EXPECT_EQ(looks, 15);  // 450 ms waited in all, never 100 without a byte going out
}

TEST_F(BoundedWriteTest, TheStopCheckIsAskedBetweenStepsAndEndsTheWait) {
  int looks = 0;
  RoomWait room = WaitWith(kStallLimitMs, [&] { return ++looks == 2; });
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(BoundedWrite(write_end_, Job(200000), room), WriteOutcome::kStopped);
  EXPECT_EQ(looks, 2);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // one short step, not the limit
  EXPECT_EQ(Waiting(), capacity_);
}

TEST_F(BoundedWriteTest, ARegularFileNeverWaits) {
  testing::TempFolder folder;
  const int fd = open(folder.At("file").c_str(), O_WRONLY | O_CREAT | O_NONBLOCK, 0600);
  RoomWait room = WaitWith(100, [] {
    ADD_FAILURE() << "a regular file waited";
    return true;
  });
  EXPECT_EQ(BoundedWrite(fd, Job(300000), room), WriteOutcome::kWritten);
  close(fd);
  EXPECT_EQ(testing::TempFolder::Read(folder.At("file")), Job(300000));
}

// With SIGXFSZ ignored, as the reader has it, the file-size limit is a failed write.
TEST_F(BoundedWriteTest, AFileSizeLimitIsAFailedWriteNotAWait) {
  testing::TempFolder folder;
  const int fd = open(folder.At("file").c_str(), O_WRONLY | O_CREAT | O_NONBLOCK, 0600);
  RoomWait room = WaitWith(100, [] { return true; });
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 5000;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const WriteOutcome outcome = BoundedWrite(fd, Job(8000), room);
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, SIG_DFL);
  close(fd);
  EXPECT_EQ(outcome, WriteOutcome::kFailed);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(testing::TempFolder::Read(folder.At("file")), Job(5000));
}

}  // namespace
}  // namespace quire
