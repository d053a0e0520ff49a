// The reader's view and the attributes it draws with, shared by the page renderer, the command
// loop, the section menu and the commands above them.
#pragma once

#include <cstdint>
#include <string>

#include "book/colour_schemes.h"

namespace quire {

struct ViewState {
  uint16_t TopLine = 1;  // the line shown in row 2
  uint16_t LineCount = 1;
  uint8_t ColumnOffset = 0;  // columns panned off to the left, 0..193
  int ScreenRows = 25;

  // From the colour scheme.
  uint8_t TextAttr = 0x07;
  uint8_t HighlightAttr = 0x0E;
  uint8_t BarAttr = 0x70;
  // Bottom-row prompts and the repainted characters of a find hit.
  uint8_t PromptAttr = 0x1F;
  uint8_t FoundAttr = 0x30;

  uint8_t StartAttr = 0x07;  // the console attribute to put back at the end
  int VideoType = 3;         // 1 monochrome, 2 colour without EGA or VGA, 3 EGA or VGA
  std::string MarginString;  // MarginWidth blanks
  uint8_t MenuChoice = 1;    // highlighted section-menu title
};

}  // namespace quire
