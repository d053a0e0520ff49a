// The book area of a reader executable: finding it, reading the image out of it and writing a new
// image into a copy of the executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quire {

struct AreaSearch {
  bool ok = false;
  size_t image_offset = 0;  // of the image's first byte, just past the marker
  std::string error;
};

// The reader holds the marker exactly once, followed by a whole image.
AreaSearch FindBookArea(std::span<const uint8_t> executable);

// Whether the image bytes hold the marker themselves: a reader bound with such an image would
// show the marker twice and could not be bound again.
bool HoldsBookAreaMarker(std::span<const uint8_t> image);

// A copy of the executable whose image at `image_offset` is replaced by `image`.
std::vector<uint8_t> WithImage(std::span<const uint8_t> executable, size_t image_offset,
                               std::span<const uint8_t> image);

}  // namespace quire
