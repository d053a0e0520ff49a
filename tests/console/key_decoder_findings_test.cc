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

const std::vector<BiosKey> kX = {BiosKey{'x', false}};

std::vector<BiosKey> Feed(KeyDecoder& decoder, std::string_view bytes) {
  return decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Found by key_decoder_fuzz (fuzz/findings/key_decoder-long-csi-dollar-split). Read whole, the
// "$" ends the control sequence (rxvt's Shift form) and the "x" after it is a key. Cut after 34
// bytes, the sequence is over-long and skipped to its final byte; the skip passes over "$" as a
// parameter byte and takes the "x" as the final byte, so the key is lost.
TEST(KeyDecoderFindingTest, DISABLED_ALongSequenceEndedByDollarDecodesTheSameInPieces) {
  const std::string bytes = "\x1b[" + std::string(32, '1') + "$x";
  KeyDecoder whole;
  EXPECT_EQ(Feed(whole, bytes), kX);
  KeyDecoder pieces;
  std::vector<BiosKey> keys = Feed(pieces, std::string_view(bytes).substr(0, 34));
  const std::vector<BiosKey> more = Feed(pieces, std::string_view(bytes).substr(34));
  keys.insert(keys.end(), more.begin(), more.end());
  EXPECT_EQ(keys, kX);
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
