// The book bound into this executable.
#pragma once

#include <cstdint>
#include <span>

namespace quire {

// The raw BookImage held in the executable's book area.
std::span<const uint8_t> BoundImage();

}  // namespace quire
