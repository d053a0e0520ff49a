// A writer state that knows only how the terminal's cells look, as every terminal's state does
// after its first frame: each frame a benchmark measures starts from it.
#pragma once

#include <memory>

#include "console/look_tables.h"
#include "console/present.h"

namespace quire {

class FreshState {
 public:
  explicit FreshState(const TerminalCaps& caps) : tables_(std::make_shared<const LookTables>(caps)) {}
  WriterState& operator()() {
    state_ = WriterState{};
    state_.tables = tables_;
    return state_;
  }

 private:
  std::shared_ptr<const LookTables> tables_;
  WriterState state_;
};

}  // namespace quire
