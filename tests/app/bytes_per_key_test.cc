// What moving through a long text costs on the wire, pinned: the bytes a terminal (an xterm, 80 x
// 25) is sent for each kind of move through 4000 lines shaped like a manual page. The benchmark in
// bench/keys_bench.cc reports the same figures.
#include <gtest/gtest.h>

#include "tests/support/key_bytes.h"
#include "tests/support/man_text.h"

namespace quire {
namespace {

using testing::KeyBytesSession;

using testing::kDownKey, testing::kLeftKey, testing::kPgDnKey, testing::kRightKey;

KeyBytesSession ManPage() { return KeyBytesSession(testing::ManPageBook(testing::ManPageText(4000)), XtermCaps()); }

TEST(BytesPerKeyTest, APageDownSendsLittleMoreThanTheNewLines) {
  KeyBytesSession s = ManPage();
  const double per_key = static_cast<double>(s.EachAlone(kPgDnKey, 150)) / 150;
  EXPECT_LE(per_key, 1280);
  EXPECT_LE(per_key / 22, 58);  // 22 new lines a page
}

TEST(BytesPerKeyTest, ALineDownSendsTheNewLineAndThePosition) {
  KeyBytesSession s = ManPage();
  EXPECT_LE(static_cast<double>(s.EachAlone(kDownKey, 500)) / 500, 55);
}

// The text rows' region is set at the first line move and left set for the ones after it.
TEST(BytesPerKeyTest, TheScrollRegionIsSetOnceForEveryLineMove) {
  KeyBytesSession s = ManPage();
  const size_t before = s.terminal().written().size();
  s.EachAlone(kDownKey, 100);
  s.EachAlone(kPgDnKey, 3);
  s.EachAlone(kDownKey, 100);
  const std::string sent = s.terminal().written().substr(before);
  size_t regions = 0;
  for (size_t at = sent.find("\x1b[2;24r"); at != std::string::npos; at = sent.find("\x1b[2;24r", at + 1)) ++regions;
  EXPECT_EQ(regions, 1u);
}

TEST(BytesPerKeyTest, AOneColumnPanMovesTheRowsInsteadOfRewritingThem) {
  KeyBytesSession s = ManPage();
  size_t bytes = 0;
  for (int page = 0; page < 10; ++page) {
    bytes += s.EachAlone(kRightKey, 4) + s.EachAlone(kLeftKey, 4);
    s.EachAlone(kPgDnKey, 7);
  }
  EXPECT_LE(static_cast<double>(bytes) / 80, 400);
}

TEST(BytesPerKeyTest, FiveHundredDownsAtOnceShareAFrame) {
  KeyBytesSession s = ManPage();
  const size_t frames = s.frames();
  EXPECT_LE(s.AllAtOnce(kDownKey, 500), 5000u);
  EXPECT_EQ(s.frames() - frames, 1u);
  EXPECT_EQ(s.reader().view().TopLine, 501);
}

}  // namespace
}  // namespace quire
