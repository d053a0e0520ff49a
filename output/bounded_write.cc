/*
 * Sends bytes until all are taken or the run has to give up. When the descriptor has no room, the
 * write loop hands over to Wait, which alternates the stop check with short polls. The stall clock
 * sits in the caller's RoomWait, so it runs on across waits, and across calls, until some bytes go
 * out.
 */
#include "output/bounded_write.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quire {

RoomWait::Outcome RoomWait::Wait(int fd) {
  // A poll can report room and the next write still take nothing; the clock is then not restarted,
  // so such a loop also ends at the limit.
  if (!counting_) {
    since_ = now_();
    counting_ = true;
  }
  for (;;) {
    if (stop_ && stop_()) return Outcome::kStopped;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - since_).count();
    if (waited >= stall_limit_ms_) return Outcome::kStalled;
    pollfd out{fd, POLLOUT, 0};
    // With 9980 of 10000 ms gone the poll lasts 20 ms, not 50. The check above keeps the step
    // above zero, as a negative timeout would wait forever.
    const int step = static_cast<int>(std::min<long long>(kRoomStepMs, stall_limit_ms_ - waited));
    const int ready = poll(&out, 1, step);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return Outcome::kRoom;
  }
}

WriteOutcome BoundedWrite(int fd, std::string_view bytes, RoomWait& room) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      room.BytesTaken();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      switch (room.Wait(fd)) {
        case RoomWait::Outcome::kRoom:
          break;
        case RoomWait::Outcome::kStopped:
          return WriteOutcome::kStopped;
        case RoomWait::Outcome::kStalled:
          return WriteOutcome::kStalled;
      }
    } else {
      if (n == 0) errno = EIO;  // a write that takes nothing and says no error
      return WriteOutcome::kFailed;
    }
  }
  return WriteOutcome::kWritten;
}

}  // namespace quire
