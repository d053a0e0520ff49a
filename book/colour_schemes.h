// The colour schemes a book starts with (its header's scheme number, 0 to 18) and that the reader
// changes between: the attribute of the text, of its emphasis and of the bars, and the colour of
// the code lines the binder stores. The viewer draws with them; the binder writes the colours of
// its stored code lines from the book's own scheme.
#pragma once

#include <cstdint>

namespace quire {

inline constexpr int kSchemeCount = 19;

struct SchemeAttrs {
  uint8_t text;
  uint8_t highlight;
  uint8_t bar;
  // Code lines: on black, apart from the text, its emphasis and the bars. Bright cyan where the
  // scheme's text is on black (bright green where that text is cyan, light grey where it is green),
  // light grey on black for the schemes on a colour.
  uint8_t code;
};

// The attributes of scheme n; any n above 18 gives scheme 18's, any below 0 scheme 0's.
SchemeAttrs SchemeFor(int n);

}  // namespace quire
