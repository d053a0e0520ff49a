#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quire {
namespace {

BiosKey Ord(uint8_t code) { return {code, false}; }
BiosKey Ext(uint8_t code) { return {code, true}; }

std::vector<BiosKey> Feed(KeyDecoder& decoder, std::string_view bytes) {
  return decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Append(std::vector<BiosKey>& keys, const std::vector<BiosKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

struct Decoded {
  std::vector<BiosKey> keys;
  std::vector<TerminalReport> reports;
};

// The bytes in pieces cut at `cuts`, then the end of input (Flush); with `terminal_keys`, a
// decoder that knows a terminal's own key strings.
Decoded DecodeWithReports(std::string_view bytes, const std::vector<size_t>& cuts,
                          const TerminalKeys* terminal_keys = nullptr) {
  KeyDecoder decoder;
  if (terminal_keys != nullptr) decoder.UseTerminalKeys(*terminal_keys);
  Decoded decoded;
  const auto take_reports = [&] {
    const std::vector<TerminalReport> more = decoder.TakeReports();
    decoded.reports.insert(decoded.reports.end(), more.begin(), more.end());
  };
  size_t from = 0;
  for (const size_t cut : cuts) {
    Append(decoded.keys, Feed(decoder, bytes.substr(from, cut - from)));
    take_reports();
    from = cut;
  }
  Append(decoded.keys, Feed(decoder, bytes.substr(from)));
  Append(decoded.keys, decoder.Flush());
  take_reports();
  EXPECT_FALSE(decoder.HasPending());
  return decoded;
}

std::vector<BiosKey> DecodeInPieces(std::string_view bytes, const std::vector<size_t>& cuts,
                                    const TerminalKeys* terminal_keys = nullptr) {
  return DecodeWithReports(bytes, cuts, terminal_keys).keys;
}

// Cut at every byte.
std::vector<size_t> EveryByte(std::string_view bytes) {
  std::vector<size_t> cuts;
  for (size_t cut = 1; cut < bytes.size(); ++cut) cuts.push_back(cut);
  return cuts;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

struct DecodeCase {
  std::string bytes;
  std::vector<BiosKey> keys;
};

// Sequences as xterm, tmux, rxvt and the Linux console send them.
const std::vector<DecodeCase> kCases = {
    // Plain keys and control characters.
    {"\r", {Ord(0x0D)}},
    {"\x7f", {Ord(0x08)}},
    {"\x08", {Ord(0x08)}},
    {"\t", {Ord(0x09)}},
    {std::string("\x01\x03\x1a", 3), {Ord(0x01), Ord(0x03), Ord(0x1A)}},
    {std::string(1, '\0'), {Ext(0x03)}},  // Ctrl-2
    {"aH ~}", {Ord('a'), Ord('H'), Ord(' '), Ord('~'), Ord('}')}},
    // Arrows, Home and End in CSI and SS3 form.
    {"\x1b[A", {Ext(0x48)}},
    {"\x1b[B", {Ext(0x50)}},
    {"\x1b[C", {Ext(0x4D)}},
    {"\x1b[D", {Ext(0x4B)}},
    {"\x1bOA", {Ext(0x48)}},
    {"\x1bOB", {Ext(0x50)}},
    {"\x1bOC", {Ext(0x4D)}},
    {"\x1bOD", {Ext(0x4B)}},
    {"\x1b[H", {Ext(0x47)}},
    {"\x1bOH", {Ext(0x47)}},
    {"\x1b[1~", {Ext(0x47)}},
    {"\x1b[7~", {Ext(0x47)}},
    {"\x1b[F", {Ext(0x4F)}},
    {"\x1bOF", {Ext(0x4F)}},
    {"\x1b[4~", {Ext(0x4F)}},
    {"\x1b[8~", {Ext(0x4F)}},
    // PgUp, PgDn, Ins, Del.
    {"\x1b[5~", {Ext(0x49)}},
    {"\x1b[6~", {Ext(0x51)}},
    {"\x1b[2~", {Ext(0x52)}},
    {"\x1b[3~", {Ext(0x53)}},
    // Function keys: xterm, rxvt, the Linux console.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3F)}},
    {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {Ext(0x3F), Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44)}},
    {"\x1b[23~\x1b[24~", {Ext(0x85), Ext(0x86)}},
    {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", {Ext(0x54), Ext(0x5E), Ext(0x68)}},
    {"\x1b[1;2R", {Ext(0x56)}},  // Shift-F3
    {"\x1bO2P", {Ext(0x54)}},    // older xterm
    {"\x1b[15;2~\x1b[15;5~\x1b[15;3~", {Ext(0x58), Ext(0x62), Ext(0x6C)}},
    {"\x1b[21;2~\x1b[21;5~\x1b[21;3~", {Ext(0x5D), Ext(0x67), Ext(0x71)}},
    {"\x1b[23;2~\x1b[24;2~", {Ext(0x87), Ext(0x88)}},
    {"\x1b[23;5~\x1b[24;5~", {Ext(0x89), Ext(0x8A)}},
    {"\x1b[23;3~\x1b[24;3~", {Ext(0x8B), Ext(0x8C)}},
    {"\x1b[25~\x1b[34~", {Ext(0x56), Ext(0x5D)}},  // Linux console Shift-F3, Shift-F10
    // Shift-Tab; Ctrl with the grey keys; Shift alone leaves them as they are.
    {"\x1b[Z", {Ext(0x0F)}},
    {"\x1b[1;5D\x1b[1;5C", {Ext(0x73), Ext(0x74)}},
    {"\x1b[1;5F\x1b[1;5H", {Ext(0x75), Ext(0x77)}},
    {"\x1b[5;5~\x1b[6;5~", {Ext(0x84), Ext(0x76)}},
    {"\x1b[1;5A\x1b[1;5B", {Ext(0x8D), Ext(0x91)}},
    {"\x1b[5^\x1b[2$", {Ext(0x84), Ext(0x52)}},  // rxvt Ctrl-PgUp, Shift-Ins
    {"\x1b[1;2A\x1b[1;2H", {Ext(0x48), Ext(0x47)}},
    {"\x1b[1;3A\x1b[1;9B", {Ext(0x98), Ext(0xA0)}},  // Alt, and Meta as Alt
    {"\x1b\x1b[A", {Ext(0x98)}},                       // rxvt Alt-Up
    // Combinations the PC keyboard cannot report are dropped.
    {"\x1b[1;6A\x1b[1;7C\x1b[5;6~", {}},
    {"\x1b[1;17A", {}},  // super
    // Alt-letters, also with Shift; Alt with digits and punctuation.
    {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {Ext(0x10), Ext(0x19), Ext(0x1E), Ext(0x26), Ext(0x2C), Ext(0x32)}},
    {"\x1b" "c\x1b" "C", {Ext(0x2E), Ext(0x2E)}},
    {"\x1b" "1\x1b" "0\x1b-", {Ext(0x78), Ext(0x81), Ext(0x82)}},
    {"\x1b\x7f\x1b\r", {Ext(0x0E), Ext(0x1C)}},
    {"\x1b\x01", {}},  // Ctrl-Alt-A
    // Esc alone and doubled.
    {"\x1b", {Ord(0x1B)}},
    {"\x1b\x1b", {Ord(0x1B), Ord(0x1B)}},
    {"\x1b\x1b\x1b", {Ord(0x1B), Ord(0x1B), Ord(0x1B)}},
    {"\x1b\x1bx", {Ord(0x1B), Ext(0x2D)}},
    // UTF-8: letters code page 437 holds, and characters it does not.
    {"\xc3\xa9\xc3\xa4\xc2\xa3\xc3\x9f", {Ord(0x82), Ord(0x84), Ord(0x9C), Ord(0xE1)}},
    {"\xe2\x82\xac\xe4\xb8\xad" "a", {Ord('a')}},
    {"\xe2\x98\xba\xe2\x8c\x82", {}},  // cp437 glyphs of 01h and 7Fh are no Ctrl key
    {"\xf0\x9f\x98\x80" "b", {Ord('b')}},
    {"\x1b\xc3\xa9", {}},  // Alt-é
    // Bracketed paste markers go; the pasted text stays.
    {"\x1b[200~hi\x1b[201~", {Ord('h'), Ord('i')}},
    // Mouse reports are read whole and dropped: SGR (pressed and released), urxvt, and X10 or
    // normal with a byte for each value (from 20h to FFh) or a UTF-8 character (mode 1005).
    {"\x1b[<64;10;5M\x1b[<65;10;5Mx", {Ord('x')}},
    {"\x1b[<0;10;5M\x1b[<0;10;5mx", {Ord('x')}},
    {"\x1b[32;10;5M\x1b[35;200;60My", {Ord('y')}},
    {"\x1b[M !!", {}},
    {"\x1b[M !!x\x1b[M#**y", {Ord('x'), Ord('y')}},
    {"\x1b[M`\x7f\xffz\x1b[Ma\x80\xa0", {Ord('z')}},
    {"\x1b[M \xc4\x80\xc3\xbfq", {Ord('q')}},
    {"\x1b[M\xc2\x80\xdf\xbf!r", {Ord('r')}},
    {"\x1b\x1b[M !!s", {Ord('s')}},
    {"\x1b[M\x1b[A", {Ext(0x48)}},  // an Esc inside starts the next key
    {"\x1b[M !", {}},                // cut off: dropped at the end, never typed
    // Terminal answers are no keys: the "y" of DECRPM is never typed, nor any of an endless one.
    {"\x1b[?2026;2$yn", {Ord('n')}},
    {"\x1b[?2026;2$", {}},
    {"\x1b[?" + std::string(40, '1') + ";2$yz", {Ord('z')}},
    // Unknown and private sequences are consumed to their final byte.
    {"\x1b[99~\x1b[1;2;3X\x1b[?1;2c\x1b[200;5~\x1b[1:2A" "a", {Ord('a')}},
    {"\x1b[E\x1bOE\x1b[[Z\x1bO~" "b", {Ord('b')}},
    {"\x1b[27;5;9~" "c", {Ord('c')}},
    // Garbage inside a sequence drops it; an Esc there starts the next one.
    {"\x1b[1\x01" "A", {Ord('A')}},
    {"\x1b[1;\x1b[B", {Ext(0x50)}},
    {"\x1bO\x1b[C", {Ext(0x4D)}},
    {"\x1b[\xc3\xa9", {}},
    // Truncated at the end of input: dropped, not misread.
    {"\x1b[", {}},
    {"\x1b[1;5", {}},
    {"\x1bO", {}},
    {"\x1b[[", {}},
    {"\x1b\x1b[", {}},
    {"\xc3", {}},
    {"a\xe2\x82", {Ord('a')}},
    // Malformed UTF-8 is dropped byte by byte.
    {"\x80" "a\xc3" "b\xc0\xaf" "c", {Ord('a'), Ord('b'), Ord('c')}},
    {"\xe0\x80\xaf\xed\xa0\x80" "d", {Ord('d')}},
    // Keypad in application mode.
    {"\x1bOM\x1bOk\x1bOp", {Ord(0x0D), Ord('+'), Ord('0')}},
    // An endless parameter string is skipped to its final byte without being held.
    {"\x1b[" + std::string(100, '1') + "~x", {Ord('x')}},
    {"\x1b[" + std::string(100, ';') + "\x01y", {Ord('y')}},
    // Keys one after another.
    {"\x1b[Aa\x1bOB\r\x1b[6~", {Ext(0x48), Ord('a'), Ext(0x50), Ord(0x0D), Ext(0x51)}},
};

TEST(KeyDecoderTest, DecodesTheSequencesTerminalsSend) {
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(DecodeInPieces(c.bytes, {}), c.keys) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, InputSplitAtAnyByteDecodesTheSame) {
  for (const DecodeCase& c : kCases) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(DecodeInPieces(c.bytes, {cut}), c.keys) << Printable(c.bytes) << " cut at " << cut;
    }
    EXPECT_EQ(DecodeInPieces(c.bytes, EveryByte(c.bytes)), c.keys) << Printable(c.bytes) << " byte by byte";
  }
}

// Terminals outside the xterm family are read by their own strings first: the Linux console's
// Shift-Tab (ESC TAB) pans left instead of reading as Alt-Tab; the rest reads as before.
TEST(KeyDecoderTest, ATerminalsOwnKeyStringsComeFirst) {
  const TerminalCaps linux_console = CapsFromTerminfo("linux", false, false);
  ASSERT_TRUE(linux_console.own_key_strings);
  ASSERT_EQ(linux_console.keys.shift_tab, "\x1b\t");
  EXPECT_FALSE(CapsFromTerminfo("xterm-256color", true, false).own_key_strings);
  const struct {
    std::string bytes;
    std::vector<BiosKey> keys;
  } cases[] = {
      {"\x1b\t", {Ext(0x0F)}},
      {"\x1b\tx\x1b\t", {Ext(0x0F), Ord('x'), Ext(0x0F)}},
      {"\x1b[[A\x1b[1~\x1b[4~\x1b[A", {Ext(0x3B), Ext(0x47), Ext(0x4F), Ext(0x48)}},
      {"\x1bx", {Ext(0x2D)}},  // Alt-X as before
      {"\x1b", {Ord(0x1B)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeInPieces(c.bytes, {}, &linux_console.keys), c.keys) << Printable(c.bytes);
    EXPECT_EQ(DecodeInPieces(c.bytes, EveryByte(c.bytes), &linux_console.keys), c.keys) << Printable(c.bytes);
  }
  EXPECT_EQ(DecodeInPieces("\x1b\t", {}), std::vector<BiosKey>{Ext(0xA5)});  // Alt-Tab elsewhere
}

// The terminal's answers come out as reports, never as keys, whole or split anywhere.
TEST(KeyDecoderTest, AnswersOfTheTerminalAreReportsNotKeys) {
  const struct {
    std::string bytes;
    std::vector<BiosKey> keys;
    std::vector<TerminalReport> reports;
  } cases[] = {
      {"\x1b[?2026;2$y", {}, {ModeReport{2026, 2}}},
      {"\x1b[?2026;0$yY", {Ord('Y')}, {ModeReport{2026, 0}}},
      {"a\x1b[?2026;1$y\x1b[?1007;4$yb", {Ord('a'), Ord('b')}, {ModeReport{2026, 1}, ModeReport{1007, 4}}},
      {"\x1b\x1b[?2026;2$y", {}, {ModeReport{2026, 2}}},
      // Not DECRPM: dropped whole.
      {"\x1b[?2026$yc\x1b[?2026;2;1$yd\x1b[?2026;2$pe\x1b[?;2$yf",
       {Ord('c'), Ord('d'), Ord('e'), Ord('f')},
       {}},
      // rxvt's Shift-Ins still ends at its "$".
      {"\x1b[2$y", {Ext(0x52), Ord('y')}, {}},
      // DECRQSS for the cursor's style: the style, or for an invalid request nothing.
      {"\x1bP1$r2 q\x1b\\", {}, {CursorStyleReport{2}}},
      {"a\x1bP1$r0 q\x1b\\b", {Ord('a'), Ord('b')}, {CursorStyleReport{0}}},
      {"\x1bP0$r\x1b\\c", {Ord('c')}, {}},
      {"\x1bP1$rx\x1b\\d", {Ord('d')}, {}},
      // Esc P that no "$ r" follows is Alt-P, however the bytes come.
      {"\x1bP", {Ext(0x19)}, {}},
      {"\x1bPa", {Ext(0x19), Ord('a')}, {}},
      {"\x1bP1", {Ext(0x19), Ord('1')}, {}},
      {"\x1bP1$", {Ext(0x19), Ord('1'), Ord('$')}, {}},
      // An answer that does not end within 32 bytes is dropped at 32, and what follows is typed.
      {"\x1bP1$r" + std::string(27, 'x') + "yz", {Ord('y'), Ord('z')}, {}},
      {"\x1bP0$r" + std::string(26, 'x') + "\x1b\\z", {Ord('\\'), Ord('z')}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<size_t>> splits = {{}, EveryByte(c.bytes)};
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) splits.push_back({cut});
    for (const std::vector<size_t>& cuts : splits) {
      const Decoded decoded = DecodeWithReports(c.bytes, cuts);
      const std::string where = Printable(c.bytes) + " in " + std::to_string(cuts.size() + 1) + " pieces" +
                                (cuts.size() == 1 ? " cut at " + std::to_string(cuts[0]) : "");
      EXPECT_EQ(decoded.keys, c.keys) << where;
      EXPECT_EQ(decoded.reports, c.reports) << where;
    }
  }
}

TEST(KeyDecoderTest, HoldsBackWhatMayBeginASequenceUntilFlush) {
  KeyDecoder decoder;
  EXPECT_EQ(Feed(decoder, "a\x1b"), std::vector<BiosKey>{Ord('a')});
  EXPECT_TRUE(decoder.HasPending());
  EXPECT_EQ(Feed(decoder, "[").size(), 0u);
  EXPECT_EQ(Feed(decoder, "A"), std::vector<BiosKey>{Ext(0x48)});
  EXPECT_FALSE(decoder.HasPending());
  Feed(decoder, "\x1b");
  EXPECT_EQ(decoder.Flush(), std::vector<BiosKey>{Ord(0x1B)});
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_TRUE(decoder.Flush().empty());
}

TEST(KeyDecoderTest, APasteOfThousandsOfKeysLosesNone) {
  const std::string unit = "ab\x1b[A\xc3\xa9\r";
  std::string paste;
  for (int i = 0; i < 3000; ++i) paste += unit;
  std::vector<size_t> cuts;
  for (size_t cut = 777; cut < paste.size(); cut += 777) cuts.push_back(cut);
  const std::vector<BiosKey> keys = DecodeInPieces(paste, cuts);
  ASSERT_EQ(keys.size(), 3000u * 5);
  const std::vector<BiosKey> expected_unit = {Ord('a'), Ord('b'), Ext(0x48), Ord(0x82), Ord(0x0D)};
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], expected_unit[i % 5]) << "key " << i;
}

struct EventCase {
  KeyEvent event;
  std::optional<BiosKey> key;
};

TEST(BiosKeyForTest, ModifiersFollowThePcKeyboard) {
  const std::vector<EventCase> cases = {
      {{Key::kChar, U'a', false, false, true}, Ext(0x1E)},  // Alt-A
      {{Key::kChar, U'a', false, true, false}, Ord(0x01)},  // Ctrl-A
      {{Key::kChar, U'a', false, true, true}, std::nullopt},
      {{Key::kChar, U'\u00e9', false, false, true}, std::nullopt},
      {{Key::kChar, U'\u00e9', false, false, false}, Ord(0x82)},
      {{Key::kF12, 0, false, false, true}, Ext(0x8C)},
      {{Key::kF1, 0, true, true, false}, std::nullopt},
      {{Key::kTab, 0, true, false, false}, Ext(0x0F)},
      {{Key::kEsc, 0, false, true, false}, std::nullopt},
      {{Key::kDel, 0, false, false, true}, Ext(0xA3)},
  };
  for (const EventCase& c : cases) {
    EXPECT_EQ(BiosKeyFor(c.event), c.key) << static_cast<int>(c.event.key) << " " << static_cast<uint32_t>(c.event.ch);
  }
}

}  // namespace
}  // namespace quire
