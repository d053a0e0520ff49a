// The phrases that the bytes 127..254 stand for in the plain lines of a packed book.
#pragma once

#include <cstdint>
#include <string_view>

namespace quire {

inline constexpr uint8_t kFirstPhraseCode = 127;
inline constexpr uint8_t kLastPhraseCode = 254;

// The phrase for code 127..254; empty for any other byte.
std::string_view PhraseFor(uint8_t code);
inline bool IsPhraseCode(uint8_t b) { return b >= kFirstPhraseCode && b <= kLastPhraseCode; }

}  // namespace quire
