// What every fuzz target shares: the input read as a stream of small choices, and the check that
// turns a broken promise into a crash the fuzzer reports.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace quire::fuzz {

// Reads the input front to back; past its end every byte is 0, so that any input, however short,
// makes every choice.
class Input {
 public:
  explicit Input(std::span<const uint8_t> data) : data_(data) {}

  bool Empty() const { return at_ >= data_.size(); }
  size_t Left() const { return data_.size() - std::min(at_, data_.size()); }
  uint8_t Byte() { return at_ < data_.size() ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // low..high, from one byte when the range fits in one and from two otherwise.
  int Between(int low, int high) {
    const int span = high - low + 1;
    return low + (span <= 256 ? Byte() % span : Word() % span);
  }
  bool Bit() { return (Byte() & 1) != 0; }
  // The next `n` bytes, fewer at the end.
  std::string Take(size_t n) {
    const size_t count = std::min(n, Left());
    std::string bytes(reinterpret_cast<const char*>(data_.data() + at_), count);
    at_ += count;
    return bytes;
  }
  std::span<const uint8_t> Rest() const { return data_.subspan(std::min(at_, data_.size())); }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

// A promise of the code under test; when it is broken the fuzzer gets a crash with this message.
inline void Require(bool promise, std::string_view what) {
  if (promise) return;
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace quire::fuzz
