// From a parsed book source to a checked BookImage: packing, the fit of the text into the four
// chunks (checked here so that the fault can name the source line), the layout by ImageBuilder and
// the invariants the reader relies on.
#pragma once

#include <array>
#include <optional>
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
  bool packed_to_fit = false;  // packed although the source did not ask, since it fits no other way
  size_t unpacked_bytes = 0;
  // Of a packed book only: the binder packs no book that fits unpacked and does not ask for it.
  size_t packed_bytes = 0;  // with the fewest bytes, as the binder packs
  size_t greedy_bytes = 0;  // packed by the longest match at each place
};

// One line of figures. Packed: "294 lines, 6 sections; chunks of 30120, 0, 0 and 0 bytes; packed
// 30120 bytes against 41234 unpacked (30890 by the longest match)", with "packed to fit" for a book
// packed since it fits no other way; unpacked: "...; chunks of 41234, 0, 0 and 0 bytes; 41234 bytes
// unpacked".
std::string FormatFigures(const BookFigures& figures);

struct CompileResult {
  bool ok = false;
  BookImage image;
  Diagnostic error;
  // The index in the book's lines of the line the fault is at, where it is at one; the size of
  // the lines for the first line past the most a book holds.
  std::optional<size_t> error_line;
  BookFigures figures;
};

// A book that does not ask to be packed is packed all the same when its text fits only packed.
CompileResult CompileBook(const BookSource& book);

}  // namespace quire
