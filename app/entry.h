// The reader's entry: the arguments, the terminal, the reader's three steps, the exit code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"

namespace quire {

inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

// `argv0` is the name the program was started by, `args` the command-line arguments after it.
// The image is read in place; `swap_region` is the memory that holds it, which a swapped run
// moves out. With standard output not a terminal the book's text is written there.
int RunReader(std::string_view argv0, const std::vector<std::string>& args,
              std::span<const uint8_t, kImageSize> image, std::span<uint8_t> swap_region = {});

}  // namespace quire
