// From a parsed book source to a checked BookImage: packing, the fit of the text into the four
// chunks (checked here so that the fault can name the source line), the layout by ImageBuilder and
// the invariants the reader relies on.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "bind/book_source.h"
#include "book/book_image.h"

namespace quire {

// What a bound book takes. Sizes count every line with its carriage return, as the chunks hold it.
struct BookFigures {
  size_t lines = 0;
  size_t sections = 0;
  std::array<size_t, kChunkCount> chunk_bytes{};  // used in each chunk, to the end of its last line
  bool packed = false;                            // whether the book is stored packed
  size_t unpacked_bytes = 0;
  size_t packed_bytes = 0;  // with the fewest bytes, as the binder packs
  size_t greedy_bytes = 0;  // packed by the longest match at each place
};

// One line of figures: "294 lines, 6 sections; chunks of 30120, 0, 0 and 0 bytes; packed 30120
// bytes against 41234 unpacked (30890 by the longest match)".
std::string FormatFigures(const BookFigures& figures);

struct CompileResult {
  bool ok = false;
  BookImage image;
  Diagnostic error;
  BookFigures figures;
};

// `packing_switch` is how the author of this kind of source turns packing on, for the fault of a
// book too large that packing would make fit.
CompileResult CompileBook(const BookSource& book, std::string_view packing_switch = "@packed yes");

}  // namespace quire
