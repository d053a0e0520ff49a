// Long work shows its progress on the screen grid at every step, but the terminal is brought up
// to date only now and then: sending a frame costs far more than a step.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace quire {

class PresentThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::milliseconds(16);

  explicit PresentThrottle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // The work starts: the next present is due one interval from now.
  void Restart() { last_ = now_(); }
  // True when an interval has passed since the last time it said so (or since Restart).
  bool Due() {
    const Clock::time_point now = now_();
    if (now - last_ < kInterval) return false;
    last_ = now;
    return true;
  }

 private:
  std::function<Clock::time_point()> now_;
  Clock::time_point last_{};
};

}  // namespace quire
