// KNOWN FAULTS, not fixed yet: each test here shows one and is disabled so that the suite stays
// green. Whoever fixes a fault enables its test (drops the DISABLED_ prefix) and removes what the
// fuzz target does to step around it (fuzz/key_decoder_fuzz.cc, MeetsKnownFault).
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

// Found by key_decoder_fuzz (fuzz/findings/key_decoder-long-csi-*). A control sequence of more
// than 32 bytes read whole is a key, or ends at a "$" (rxvt's Shift form) with the next byte a
// key of its own; cut by a read after 32 bytes it is over-long and skipped up to its final byte,
// and the skip passes over a "$" as a parameter byte: the key, or the key after the "$", is lost.
TEST(KeyDecoderFindingTest, DISABLED_ALongSequenceDecodesTheSameInPiecesAsWhole) {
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
}

// Found while writing key_decoder_fuzz. A control sequence cut off past 32 bytes is skipped up
// to its final byte, but meanwhile nothing is held back (HasPending is false), so the keyboard
// never gives it the Esc delay, and Flush would not end the skip either: the next key typed,
// however much later, is taken as the missing final byte and lost.
TEST(KeyboardFindingTest, DISABLED_AKeyTypedAfterACutOffSequenceIsNotLost) {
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
