#include "console/builtin_terminfo.h"

#include <algorithm>
#include <iterator>

namespace quire {
namespace {

struct BuiltinFile {
  std::string_view term;
  std::span<const uint8_t> bytes;
};

// Generated at build time from the build machine's terminfo database (cmake/embed_terminfo.cmake):
// the entries' bytes and kBuiltinFiles.
#include "builtin_terminfo_data.inc"

}  // namespace

std::span<const uint8_t> BuiltinTerminfo(std::string_view term) {
  const auto found = std::find_if(std::begin(kBuiltinFiles), std::end(kBuiltinFiles),
                                  [&](const BuiltinFile& file) { return file.term == term; });
  return found == std::end(kBuiltinFiles) ? std::span<const uint8_t>() : found->bytes;
}

}  // namespace quire
