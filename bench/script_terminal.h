// A terminal for benchmarks: keys typed from a string, a screen that goes nowhere.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quire {

// Keys typed from a string, and a screen that goes nowhere: a benchmark measures the work, not a
// terminal.
class ScriptTerminal : public Terminal {
 public:
  explicit ScriptTerminal(std::string input = "") : input_(std::move(input)) {}
  // More keys, after those not read yet.
  void Type(std::string_view keys) {
    input_.erase(0, read_);
    read_ = 0;
    input_ += keys;
  }
  TerminalSize Size() const override { return {80, 25}; }
  int ColourCount() const override { return 16; }
  void Present(const Frame&, std::span<const ScrollOp>) override {}
  void Invalidate() override {}
  InputWait WaitForInput(int timeout_ms) override {
    if (read_ < input_.size()) return InputWait::kReady;
    if (timeout_ms < 0) std::abort();  // the script ran out of keys
    return InputWait::kTimeout;
  }
  size_t ReadInput(uint8_t* buffer, size_t size) override {
    size_t n = 0;
    while (n < size && read_ < input_.size()) buffer[n++] = static_cast<uint8_t>(input_[read_++]);
    return n;
  }
  void Sleep(int) override {}
  void Bell() override {}
  void HandToProgram() override {}
  void TakeFromProgram() override {}
  void WriteLine(std::string_view) override {}
  void AwaitKeyOver(int, int, uint8_t, std::string_view) override {}
  void Suspend() override {}
  void Resume() override {}
  void StopByKey() override {}

 private:
  std::string input_;
  size_t read_ = 0;
};

}  // namespace quire
