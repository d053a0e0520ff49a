// Reading a frame back in tests: rows as text and as attributes.
#pragma once

#include <cstdint>
#include <string>

#include "console/frame.h"

namespace quire::testing {

// Characters of columns first..last of row y, as bytes.
std::string RowText(const Frame& frame, int y, int first = 1, int last = kScreenColumns);
// The attribute of every cell of columns first..last of row y.
std::basic_string<uint8_t> RowAttrs(const Frame& frame, int y, int first = 1, int last = kScreenColumns);
// True when every cell of columns first..last of row y has attribute attr.
bool RowHasAttr(const Frame& frame, int y, uint8_t attr, int first = 1, int last = kScreenColumns);

}  // namespace quire::testing
