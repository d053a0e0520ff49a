// Writes that never hold the reader: a destination that cannot take bytes now (a FIFO whose reader
// is slow, a printer that is busy or offline, a command that stops reading) is waited for in short
// polls, with the user's keys looked at between them, until it takes bytes again, the user stops
// the command, or it has taken nothing for the stall limit. A regular file never waits.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace quire {

// How long a destination may take nothing before the run that writes to it gives up, as a printer
// that stays busy would time out.
inline constexpr int kStallLimitMs = 10000;
// How long one poll for room lasts: the keys are looked at at least this often.
inline constexpr int kRoomStepMs = 50;

// Asked between the polls: true when the user stopped the command (Esc). It reads the keys that
// are waiting and follows a change of size, as the command does between its lines.
using StopCheck = std::function<bool()>;

class RoomWait {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { kRoom, kStopped, kStalled };

  explicit RoomWait(int stall_limit_ms = kStallLimitMs, StopCheck stop = {},
                    std::function<Clock::time_point()> now = Clock::now)
      : stall_limit_ms_(stall_limit_ms), stop_(std::move(stop)), now_(std::move(now)) {}

  void SetStopCheck(StopCheck stop) { stop_ = std::move(stop); }
  // Bytes went out: the stall limit counts afresh from the next wait.
  void BytesTaken() { counting_ = false; }
  // Waits until `fd` can take bytes (or is in error, which the next write tells), the stop check
  // says yes, or nothing has gone out for the stall limit.
  Outcome Wait(int fd);

 private:
  int stall_limit_ms_;
  StopCheck stop_;
  std::function<Clock::time_point()> now_;
  bool counting_ = false;  // the stall limit runs from `since_`
  Clock::time_point since_{};
};

enum class WriteOutcome { kWritten, kFailed, kStopped, kStalled };

// Writes all of `bytes` to `fd`, which is open without blocking; where it takes nothing now,
// waits for room through `room`. kFailed keeps the write's errno.
WriteOutcome BoundedWrite(int fd, std::string_view bytes, RoomWait& room);

}  // namespace quire
