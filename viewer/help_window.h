// The help window: the keys that this book offers, framed over the page. Which keys it lists
// follows the same conditions the command loop applies, so that it never names a key that would
// do nothing here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace quire {

// What a book's output options (1: P, 2: T, 3: both) offer: the command loop obeys P and T by
// these, and the window lists them by the same.
inline bool OffersPrint(uint8_t output_options) { return output_options == 1 || output_options == 3; }
inline bool OffersSendToFile(uint8_t output_options) { return output_options == 2 || output_options == 3; }

// What the book and the screen allow, as the command loop decides each key.
struct HelpOffer {
  uint8_t output_options = 0;  // 1: P, 2: T, 3: both
  bool program_lines = false;  // some line names a program: X
  bool section_menu = false;   // two or more menu titles: M and Esc open the menu
  bool colour = true;          // Alt-C changes the scheme on a colour screen only
};

struct HelpKey {
  std::string_view keys;
  std::string_view action;
};

// The keys in the order the window lists them.
std::vector<HelpKey> HelpKeys(const HelpOffer& offer);

// Opens the window as a pop-up over the text rows of a screen of `rows` rows, centred between
// the bars, in the information window's colours; leaves the screen's text attribute in them.
void OpenHelpWindow(Screen& screen, int rows, const std::vector<HelpKey>& keys);

// Where the window lies: columns and rows of its frame, inclusive.
struct HelpPlace {
  int left, top, right, bottom;
};
HelpPlace PlaceHelpWindow(int rows, int key_count);

}  // namespace quire
