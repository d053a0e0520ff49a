// The reader's entry: the arguments, the terminal, the reader's three steps, the exit code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "book/book_image.h"

namespace quire {

inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

// args are the command-line arguments after the program name. The image is read in place;
// `swap_region` is the memory that holds it, which a swapped run moves out.
int RunReader(const std::vector<std::string>& args, std::span<const uint8_t, kImageSize> image,
              std::span<uint8_t> swap_region = {});

}  // namespace quire
