/*
 * Builds the list of keys from what the book and screen offer, then draws it as a framed pop-up.
 * The number of entries sets the window's height, so the place is worked out from the finished
 * list before anything is drawn.
 */
#include "viewer/help_window.h"

namespace quire {
namespace {

constexpr int kLeft = 8;
constexpr int kRight = 72;
// Key names have 18 columns before the actions, which are drawn second and would overwrite a
// longer name.
constexpr int kKeysColumn = 12;
constexpr int kActionColumn = 30;
constexpr std::string_view kTitle = " Keys ";
constexpr std::string_view kClosing = " Any key closes ";

}  // namespace

// The views point at string literals, so the list stays valid after the return.
std::vector<HelpKey> HelpKeys(const HelpOffer& offer) {
  std::vector<HelpKey> keys = {
      {"Down, Space / Up", "One line down / up"},
      {"PgDn / PgUp", "One page down / up"},
      {"Home / End", "First / last page"},
      {"Right / Left", "Pan one column right / left"},
      {"Tab / Shift-Tab", "Pan eight columns right / left"},
      {"I", "Information about this book"},
  };
  if (offer.section_menu) {
    keys.push_back({"M or Esc", "Section menu"});
  } else {
    keys.push_back({"Esc", "Quit, after asking"});
  }
  keys.push_back({"F", "Find text"});
  keys.push_back({"R", "Repeat the last find"});
  if (OffersPrint(offer.output_options)) keys.push_back({"P", "Print"});
  if (OffersSendToFile(offer.output_options)) keys.push_back({"T", "Write to a text file"});
  if (offer.program_lines) keys.push_back({"X", "Run a program the page names"});
  if (offer.colour) keys.push_back({"Alt-C", "Next colour scheme"});
  keys.push_back({"F1 or ?", "This help"});
  keys.push_back({"Q", "Quit"});
  return keys;
}

// A blank row above and below the keys inside the frame; as high on the page as it is low.
HelpPlace PlaceHelpWindow(int rows, int key_count) {
  // Two frame rows and two blank rows join the keys. At most 15 keys are listed, so the tallest
  // window takes 19 of the 22 text rows on a 24-row screen.
  const int height = key_count + 4;
  // With 25 rows and 15 keys the window runs from row 4 to row 22, leaving two text rows free on
  // either side.
  const int top = 2 + (rows - 2 - height) / 2;
  return {kLeft, top, kRight, top + height - 1};
}

void OpenHelpWindow(Screen& screen, int rows, const std::vector<HelpKey>& keys) {
  const bool colour = screen.IsColour();
  const int fore = colour ? 15 : 7;
  const int back = colour ? 1 : 0;
  const HelpPlace place = PlaceHelpWindow(rows, static_cast<int>(keys.size()));
  screen.OpenPopup(place.left, place.top, place.right, place.bottom, fore, back, 1);
  screen.SetTextAttr(Screen::MakeAttr(fore, back));
  // The frame runs one column inside the panel on either side.
  screen.PutCentred(place.left + 1, place.right - 1, place.top, fore, back, kTitle);
  screen.PutCentred(place.left + 1, place.right - 1, place.bottom, fore, back, kClosing);
  int row = place.top + 2;
  for (const HelpKey& key : keys) {
    screen.PutColoured(kKeysColumn, row, fore, back, key.keys);
    screen.PutColoured(kActionColumn, row, fore, back, key.action);
    ++row;
  }
}

}  // namespace quire
