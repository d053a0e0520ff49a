/*
 * Steps through the bytes one UTF-8 sequence at a time; on failure `out` keeps the characters
 * decoded before it.
 */
#include "bind/utf8.h"

namespace quire {

bool DecodeUtf8(std::string_view bytes, std::u32string& out, size_t& bad_index) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Char c = DecodeUtf8Char(bytes.substr(i));
    if (c.status != Utf8Char::kChar) {
      bad_index = out.size();
      return false;
    }
    out.push_back(c.code_point);
    i += c.length;
  }
  return true;
}

}  // namespace quire
