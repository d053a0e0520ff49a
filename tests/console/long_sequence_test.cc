// Control sequences too long to be keys, whether they arrive whole or cut by a read. (Both faults
// were found by the key decoder's fuzz target; its inputs are seeds of that target now.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/keyboard.h"
#include "console/memory_terminal.h"
#include "console/screen.h"

namespace quire {
namespace {

std::vector<BiosKey> Feed(KeyDecoder& decoder, std::string_view bytes) {
  return decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A sequence of 32 bytes and more is no key, whole or cut: dropped up to its final byte, a "$"
// (rxvt's Shift form) being final, so that the key after it stays a key.
TEST(KeyDecoderLongSequenceTest, ALongSequenceDecodesTheSameInPiecesAsWhole) {
  const struct {
    std::string bytes;
    size_t cut;
  } cases[] = {
      {"\x1b[" + std::string(33, '0') + "7~", 36},  // Home, its number written with leading zeros
      {"\x1b[" + std::string(32, '1') + "$x", 34},
  };
  for (const auto& c : cases) {
    KeyDecoder whole;
    const std::vector<BiosKey> keys = Feed(whole, c.bytes);
    KeyDecoder pieces;
    std::vector<BiosKey> in_pieces = Feed(pieces, std::string_view(c.bytes).substr(0, c.cut));
    const std::vector<BiosKey> more = Feed(pieces, std::string_view(c.bytes).substr(c.cut));
    in_pieces.insert(in_pieces.end(), more.begin(), more.end());
    EXPECT_EQ(in_pieces, keys) << c.bytes.size() << " bytes cut after " << c.cut;
  }
  KeyDecoder decoder;
  EXPECT_EQ(Feed(decoder, "\x1b[" + std::string(32, '1') + "$x"), (std::vector<BiosKey>{{'x', false}}));
}

// A cut-off sequence's missing end gets the Esc delay like any unfinished sequence: a key typed
// later is a key, not the end.
TEST(KeyboardLongSequenceTest, AKeyTypedAfterACutOffSequenceIsNotLost) {
  MemoryTerminal terminal;
  Screen screen;
  Keyboard keyboard(terminal, screen);
  terminal.Type("\x1b[" + std::string(40, '1'));
  terminal.Type("j");
  terminal.Type("k");
  EXPECT_EQ(keyboard.KeyRead(), 'j');
}

}  // namespace
}  // namespace quire
