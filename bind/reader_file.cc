/*
 * Finds the one book area of a reader executable by searching its bytes for the marker. The image
 * offset that FindBookArea returns is the one WithImage writes at, in a copy of the executable.
 * HoldsBookAreaMarker runs the same count over an image by itself.
 */
#include "bind/reader_file.h"

#include <algorithm>
#include <functional>

#include "book/book_area_layout.h"
#include "book/book_image.h"

namespace quire {
namespace {

// `first` is written only at the first marker found, so it means something only when the count is
// not 0.
size_t CountMarkers(std::span<const uint8_t> bytes, size_t& first) {
  const std::boyer_moore_horspool_searcher searcher(kBookAreaMarker.begin(), kBookAreaMarker.end());
  size_t count = 0;
  auto from = bytes.begin();
  while (true) {
    const auto found = std::search(from, bytes.end(), searcher);
    if (found == bytes.end()) return count;
    if (count++ == 0) first = static_cast<size_t>(found - bytes.begin());
    from = found + kBookAreaMarkerSize;
  }
}

}  // namespace

AreaSearch FindBookArea(std::span<const uint8_t> executable) {
  AreaSearch result;
  size_t first = 0;
  const size_t count = CountMarkers(executable, first);
  if (count == 0) {
    result.error = "not a Quire reader (it holds no book area)";
    return result;
  }
  if (count > 1) {
    result.error = "not a Quire reader: book area marker found " + std::to_string(count) +
                   " times (a reader holds it once)";
    return result;
  }
  const size_t image_offset = first + kBookAreaMarkerSize;
  // The marker was found whole, so the offset is at most the size and the subtraction cannot wrap.
  if (executable.size() - image_offset < kImageSize) {
    result.error = "not a Quire reader: its book area is cut short";
    return result;
  }
  result.ok = true;
  result.image_offset = image_offset;
  return result;
}

bool HoldsBookAreaMarker(std::span<const uint8_t> image) {
  size_t first = 0;
  return CountMarkers(image, first) > 0;
}

std::vector<uint8_t> WithImage(std::span<const uint8_t> executable, size_t image_offset,
                               std::span<const uint8_t> image) {
  std::vector<uint8_t> copy(executable.begin(), executable.end());
  // std::copy does not grow the vector: the image must fit between the offset and the end.
  std::copy(image.begin(), image.end(), copy.begin() + static_cast<std::ptrdiff_t>(image_offset));
  return copy;
}

}  // namespace quire
