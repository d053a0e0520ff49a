#include "output/printer_codes.h"

#include <gtest/gtest.h>

#include "output/printer_channel.h"

namespace quire {
namespace {

TEST(PrinterCodesTest, PageLengthCompletesSlotSeven) {
  EXPECT_EQ(PageLengthCode(true, 66), "\x1b&l66P");
  EXPECT_EQ(PageLengthCode(true, 120), "\x1b&l120P");
  EXPECT_EQ(PageLengthCode(false, 66), "\x1b" "C\x42");
  EXPECT_EQ(PageLengthCode(false, 199), "\x1b" "C\xc7");
}

TEST(PrinterCodesTest, PageLengthAnswersAreSigned16BitNumbers) {
  const std::vector<std::pair<std::string, std::optional<int16_t>>> cases = {
      {"66", 66},           {"-5", -5},          {"+7", 7},          {"  12", 12},      {"32767", 32767},
      {"-32768", -32768},   {"32768", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
      {"12 ", std::nullopt}, {"1a", std::nullopt}, {"+-1", std::nullopt}, {"++1", std::nullopt}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadPageLength(text), value) << "'" << text << "'";
}

// The BIOS bits: not busy (80h set), paper out (20h) clear, selected (10h) set; the port's error
// line (08h) is high when there is no error.
TEST(PrinterCodesTest, PortStatusReadyOnlyWithEveryBitRight) {
  EXPECT_TRUE(PortStatusReady(0x98));
  EXPECT_TRUE(PortStatusReady(0xDF & ~0x20));
  EXPECT_FALSE(PortStatusReady(0x18));  // busy
  EXPECT_FALSE(PortStatusReady(0xB8));  // out of paper
  EXPECT_FALSE(PortStatusReady(0x88));  // not selected
  EXPECT_FALSE(PortStatusReady(0x90));  // in error
  EXPECT_FALSE(PortStatusReady(0x00));  // nothing attached
}

}  // namespace
}  // namespace quire
