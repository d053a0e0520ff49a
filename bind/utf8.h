// Decoding the UTF-8 of a book source, one line at a time.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace quire {

// Decodes `bytes` into code points. Returns false at the first ill-formed sequence (a stray
// continuation byte, a cut-off sequence, an overlong form, a surrogate or a value past U+10FFFF),
// and then `bad_index` is the number of code points decoded before it.
bool DecodeUtf8(std::string_view bytes, std::u32string& out, size_t& bad_index);

}  // namespace quire
