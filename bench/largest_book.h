// The largest book the format holds, for benchmarks: four full chunks, 16800 lines of English
// prose packed with the phrase table.
#pragma once

#include "book/book_image.h"

namespace quire {

inline constexpr int kLargestBookLines = 16800;

BookImage LargestBook();

}  // namespace quire
