// The commands the command loop hands to the layers above the viewer.
#pragma once

#include "search/finder.h"
#include "viewer/command_loop.h"

namespace quire {

class ReaderCommands : public CommandHandlers {
 public:
  explicit ReaderCommands(Finder& finder) : finder_(finder) {}

  void FindText() override { finder_.FindText(); }
  bool SearchTextEmpty() const override { return finder_.SearchText().empty(); }

 private:
  Finder& finder_;
};

}  // namespace quire
