/*
 * Copies or checks a row's cells one column at a time; both column bounds are included, so a range
 * with last below first gives an empty string, or true from the attribute check.
 */
#include "tests/support/screen_text.h"

namespace quire::testing {

std::string RowText(const Frame& frame, int y, int first, int last) {
  std::string text;
  for (int x = first; x <= last; ++x) text.push_back(static_cast<char>(frame.at(x, y).ch));
  return text;
}

std::basic_string<uint8_t> RowAttrs(const Frame& frame, int y, int first, int last) {
  std::basic_string<uint8_t> attrs;
  for (int x = first; x <= last; ++x) attrs.push_back(frame.at(x, y).attr);
  return attrs;
}

bool RowHasAttr(const Frame& frame, int y, uint8_t attr, int first, int last) {
  for (int x = first; x <= last; ++x) {
    if (frame.at(x, y).attr != attr) return false;
  }
  return true;
}

}  // namespace quire::testing
