// Giving the screen up, as the reader leaves it for the shell or a program it runs, and taking it
// back as the start-up set it: the one pair the shutdown and a program's run share.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace quire {

class ScreenHandOver {
 public:
  // `video_type`: the display adapter the start-up found (1 monochrome, 2 colour without EGA or
  // VGA, 3 EGA or VGA); `start_attr`: the text attribute that was current before the reader began.
  ScreenHandOver(Screen& screen, int video_type, uint8_t start_attr)
      : screen_(screen), video_type_(video_type), start_attr_(start_attr) {}

  // Blinking on, the normal cursor, the screen cleared in the attribute found at the start.
  void GiveUp() {
    screen_.BlinkingOn(video_type_);
    screen_.CursorNormal();
    screen_.SetTextAttr(start_attr_);
    screen_.ClearWindow();
  }
  // The meaning of the attributes' bit 7 the reader draws with, and the cursor hidden.
  void TakeBack() {
    screen_.BrightBackgrounds(video_type_);
    screen_.CursorHidden();
  }

 private:
  Screen& screen_;
  int video_type_;
  uint8_t start_attr_;
};

}  // namespace quire
