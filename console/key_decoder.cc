#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/cp437.h"
#include "text/utf8.h"

namespace quire {

// ---------------------------------------------------------------------------------------------
// Step 1: bytes to key events.
//
// The sequences are those xterm, tmux, rxvt and the Linux console send: CSI (Esc [) with numeric
// parameters and a final byte as in ECMA-48, SS3 (Esc O) and a final byte, the Linux console's
// Esc [ [ A..E for F1..F5, and Esc before a key for Alt. Esc Esc is read as a lone Esc followed by
// whatever the second Esc begins, except that Esc before a whole CSI or SS3 sequence is that key
// with Alt (rxvt's Meta form, Esc Esc [ A for Alt-Up): held-down Esc then still gives one Esc per
// repeat, and an Alt-arrow never turns into an Esc command.
//
// A terminal may also send what is no key. Mouse reports (X10 and normal, SGR, urxvt) come when a
// program the reader ran left mouse reporting on; they are read whole and dropped, so that none
// of their bytes is typed. Private sequences (CSI ? ...) are the terminal's answers; DECRPM is
// kept as a report, and so is the answer to DECRQSS (Esc P, a status digit, "$ r", ended by
// Esc \), which is told from Alt-P by the "$ r" that follows at once.
// ---------------------------------------------------------------------------------------------
namespace {

constexpr char kEscByte = '\x1b';
// Longer than any key's sequence; a longer one is skipped without being held.
constexpr size_t kMaxSequence = 32;
// The length of "Esc P d $ r", the start that tells a DECRQSS answer from Alt-P.
constexpr size_t kDcsAnswerStart = 5;

KeyParse Parsed(KeyParse::Status status, size_t length) {
  KeyParse parse;
  parse.status = status;
  parse.length = length;
  return parse;
}
KeyParse Found(size_t length, KeyEvent event) {
  KeyParse parse = Parsed(KeyParse::kKey, length);
  parse.event = event;
  return parse;
}
KeyParse Dropped(size_t length) { return Parsed(KeyParse::kDropped, length); }
KeyParse Incomplete() { return Parsed(KeyParse::kIncomplete, 0); }
KeyParse Reported(size_t length, TerminalReport report) {
  KeyParse parse = Parsed(KeyParse::kReport, length);
  parse.report = report;
  return parse;
}
KeyParse Overlong(size_t length, bool private_sequence) {
  KeyParse parse = Parsed(KeyParse::kOverlong, length);
  parse.private_sequence = private_sequence;
  return parse;
}

KeyEvent Plain(Key key) { return {key, 0, false, false, false}; }
KeyEvent Char(char32_t ch) { return {Key::kChar, ch, false, false, false}; }
KeyEvent CtrlChar(char32_t ch) { return {Key::kChar, ch, false, true, false}; }

uint8_t Byte(std::string_view bytes, size_t i) { return static_cast<uint8_t>(bytes[i]); }

// A byte that may stand inside a sequence. Anything else (a control character, a byte from 80h
// up) is garbage that ends the sequence; the garbage goes with it unless it is an Esc, which
// starts the next sequence.
bool InSequence(uint8_t b) { return b >= 0x20 && b <= 0x7E; }
KeyParse Garbage(std::string_view bytes, size_t at) {
  return Dropped(bytes[at] == kEscByte ? at : at + 1);
}

// --- Modifier parameters ---------------------------------------------------------------------

struct Modifiers {
  bool valid = true;
  bool shift = false, ctrl = false, alt = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta); the lock bits (64, 128) that
// some terminals add are ignored, and super or hyper (16, 32) is no PC key.
Modifiers ModifiersFrom(int parameter) {
  if (parameter < 1 || parameter > 256) return {false};
  const int bits = parameter - 1;
  if ((bits & 0x30) != 0) return {false};
  return {true, (bits & 1) != 0, (bits & 4) != 0, (bits & (2 | 8)) != 0};
}

std::optional<KeyEvent> WithModifiers(Key key, int parameter) {
  const Modifiers m = ModifiersFrom(parameter);
  if (!m.valid) return std::nullopt;
  return KeyEvent{key, 0, m.shift, m.ctrl, m.alt};
}

// --- CSI -------------------------------------------------------------------------------------

// The parameters of a CSI sequence: numbers separated by ";", an empty one as -1.
struct CsiParameters {
  std::vector<int> values;
  bool valid = true;
  int At(size_t i, int fallback) const {
    return i < values.size() && values[i] >= 0 ? values[i] : fallback;
  }
};

CsiParameters ParseParameters(std::string_view text) {
  CsiParameters p;
  int value = -1;
  for (const char c : text) {
    if (c == ';') {
      p.values.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : std::min(value * 10 + (c - '0'), 99999);
    } else {
      p.valid = false;  // a private marker, a ":" sub-parameter or an intermediate byte
      return p;
    }
  }
  if (!text.empty()) p.values.push_back(value);
  return p;
}

// Keys whose CSI or SS3 sequence ends in a letter: arrows, Home, End and F1 to F4.
std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A': return Key::kUp;
    case 'B': return Key::kDown;
    case 'C': return Key::kRight;
    case 'D': return Key::kLeft;
    case 'H': return Key::kHome;
    case 'F': return Key::kEnd;
    case 'P': return Key::kF1;
    case 'Q': return Key::kF2;
    case 'R': return Key::kF3;
    case 'S': return Key::kF4;
    default: return std::nullopt;
  }
}

// The number of a CSI n ~ sequence (VT220 and xterm numbering, with rxvt's 11 to 15 for F1 to F5
// and 1/4 as well as 7/8 for Home/End). 200 and 201 bracket a paste and are no key.
std::optional<Key> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Key::kHome;
    case 2: return Key::kIns;
    case 3: return Key::kDel;
    case 4: case 8: return Key::kEnd;
    case 5: return Key::kPgUp;
    case 6: return Key::kPgDn;
    case 11: return Key::kF1;
    case 12: return Key::kF2;
    case 13: return Key::kF3;
    case 14: return Key::kF4;
    case 15: return Key::kF5;
    case 17: return Key::kF6;
    case 18: return Key::kF7;
    case 19: return Key::kF8;
    case 20: return Key::kF9;
    case 21: return Key::kF10;
    case 23: return Key::kF11;
    case 24: return Key::kF12;
    default: return std::nullopt;
  }
}

// The Linux console and rxvt send Shift-F3 to Shift-F10 as F13 to F20 (their Shift-F1 and
// Shift-F2 are F11 and F12, which xterm's numbers keep).
std::optional<Key> ShiftedFunctionKey(int number) {
  switch (number) {
    case 25: return Key::kF3;
    case 26: return Key::kF4;
    case 28: return Key::kF5;
    case 29: return Key::kF6;
    case 31: return Key::kF7;
    case 32: return Key::kF8;
    case 33: return Key::kF9;
    case 34: return Key::kF10;
    default: return std::nullopt;
  }
}

// CSI n ~ with xterm's modifier parameter, or rxvt's CSI n $ (Shift), CSI n ^ (Ctrl) and
// CSI n @ (Ctrl-Shift).
std::optional<KeyEvent> NumberedKey(const CsiParameters& p, char final) {
  if (p.values.size() > (final == '~' ? 2u : 1u)) return std::nullopt;
  const int modifier = final == '$' ? 2 : final == '^' ? 5 : final == '@' ? 6 : p.At(1, 1);
  const int number = p.At(0, 0);
  if (const std::optional<Key> key = TildeKey(number)) return WithModifiers(*key, modifier);
  // F13 to F20 are shifted keys already; with a further modifier they are no PC key.
  const std::optional<Key> shifted = ShiftedFunctionKey(number);
  if (shifted && modifier == 1) return WithModifiers(*shifted, 2);
  return std::nullopt;
}

// A whole CSI sequence: `parameters` are the bytes between "Esc [" and the final byte.
std::optional<KeyEvent> CsiKey(std::string_view parameters, char final) {
  const CsiParameters p = ParseParameters(parameters);
  if (!p.valid) return std::nullopt;  // SGR mouse reports, private and unknown forms
  if (final == 'Z') {
    if (!p.values.empty()) return std::nullopt;
    return KeyEvent{Key::kTab, 0, true, false, false};
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') return NumberedKey(p, final);
  const std::optional<Key> key = LetterKey(final);
  // Only "CSI X" and "CSI 1;m X": another first number is some other report, not a key.
  if (!key || p.values.size() > 2 || p.At(0, 1) != 1) return std::nullopt;
  return WithModifiers(*key, p.At(1, 1));
}

Key FunctionKeyNumber(int n) { return static_cast<Key>(static_cast<int>(Key::kF1) + n); }  // from 0

// The Linux console's function keys: Esc [ [ A to Esc [ [ E.
KeyParse ParseLinuxFunctionKey(std::string_view bytes) {
  if (bytes.size() < 4) return Incomplete();
  const uint8_t b = Byte(bytes, 3);
  if (b >= 'A' && b <= 'E') return Found(4, Plain(FunctionKeyNumber(b - 'A')));
  return InSequence(b) ? Dropped(4) : Garbage(bytes, 3);
}

// The X10 and normal mouse report: CSI M and three values (button, column, row), each one byte
// from 20h up, or in the UTF-8 form of mode 1005 a two-byte character for a value from 80h up.
// Whole, it is dropped.
KeyParse ParseX10Mouse(std::string_view bytes) {
  size_t i = 3;
  for (int value = 0; value < 3; ++value) {
    if (i == bytes.size()) return Incomplete();
    const uint8_t b = Byte(bytes, i);
    if (b < 0x20) return Garbage(bytes, i);
    if (b >= 0xC2 && b <= 0xDF) {
      if (i + 1 == bytes.size()) return Incomplete();
      if ((Byte(bytes, i + 1) & 0xC0) == 0x80) ++i;  // a lead byte with its continuation
    }
    ++i;
  }
  return Dropped(i);
}

// A private sequence begins with one of "<", "=", ">" and "?". No key is one; DECRPM is.
bool IsPrivateMarker(uint8_t b) { return b >= 0x3C && b <= 0x3F; }

// DECRPM: "? mode ; state $" before the final byte "y".
std::optional<TerminalReport> PrivateReport(std::string_view inner, char final) {
  if (final != 'y' || inner.size() < 3 || inner.front() != '?' || inner.back() != '$') return std::nullopt;
  const CsiParameters p = ParseParameters(inner.substr(1, inner.size() - 2));
  if (!p.valid || p.values.size() != 2 || p.values[0] < 0 || p.values[1] < 0) return std::nullopt;
  return ModeReport{p.values[0], p.values[1]};
}

// Parameter bytes (30h-3Fh) and intermediate bytes (20h-2Fh), before the final byte (40h-7Eh).
// rxvt ends its Shift forms with "$", an intermediate byte, which is then taken as final; in a
// private sequence it stays an intermediate (DECRPM ends in "$ y").
bool IsInnerByte(uint8_t b, bool private_sequence) {
  return b >= 0x20 && b <= 0x3F && (private_sequence || b != '$');
}

// bytes starts with "Esc [".
KeyParse ParseCsi(std::string_view bytes) {
  if (bytes.size() > 2 && bytes[2] == '[') return ParseLinuxFunctionKey(bytes);
  if (bytes.size() > 2 && bytes[2] == 'M') return ParseX10Mouse(bytes);
  const bool private_sequence = bytes.size() > 2 && IsPrivateMarker(Byte(bytes, 2));
  size_t i = 2;
  while (i < bytes.size() && IsInnerByte(Byte(bytes, i), private_sequence)) ++i;
  // A sequence as long as this is no key, however its bytes arrive: whole it is dropped, cut off
  // it is skipped to the same final byte.
  if (i == bytes.size()) {
    if (i >= kMaxSequence) return Overlong(i, private_sequence);
    return Incomplete();
  }
  if (!InSequence(Byte(bytes, i))) return Garbage(bytes, i);
  if (i >= kMaxSequence) return Dropped(i + 1);
  const std::string_view inner = bytes.substr(2, i - 2);
  if (private_sequence) {
    const std::optional<TerminalReport> report = PrivateReport(inner, bytes[i]);
    return report ? Reported(i + 1, *report) : Dropped(i + 1);
  }
  const std::optional<KeyEvent> event = CsiKey(inner, bytes[i]);
  return event ? Found(i + 1, *event) : Dropped(i + 1);
}

// --- SS3 -------------------------------------------------------------------------------------

// The numeric keypad in application mode: Esc O j to Esc O y, Esc O X and Esc O M.
std::optional<KeyEvent> KeypadKey(char final) {
  if (final == 'M') return Plain(Key::kEnter);
  if (final == 'X') return Char('=');
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') return Char(static_cast<char32_t>(kKeypad[final - 'j']));
  return std::nullopt;
}

// bytes starts with "Esc O". Old xterms put the modifier parameter before the final byte
// (Esc O 2 P for Shift-F1).
KeyParse ParseSs3(std::string_view bytes) {
  size_t i = 2;
  while (i < bytes.size() && i < 5 && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  if (i == bytes.size()) return Incomplete();
  if (!InSequence(Byte(bytes, i))) return Garbage(bytes, i);
  const char final = bytes[i];
  const int modifier = i > 2 ? ParseParameters(bytes.substr(2, i - 2)).At(0, 1) : 1;
  std::optional<KeyEvent> event;
  if (const std::optional<Key> key = LetterKey(final)) {
    event = WithModifiers(*key, modifier);
  } else if (i == 2) {
    event = KeypadKey(final);
  }
  return event ? Found(i + 1, *event) : Dropped(i + 1);
}

// --- Single keys -----------------------------------------------------------------------------

// A control character as the key that sends it.
KeyEvent ControlKey(uint8_t b) {
  switch (b) {
    case 0x08: case 0x7F: return Plain(Key::kBackspace);
    case 0x09: return Plain(Key::kTab);
    case 0x0D: return Plain(Key::kEnter);
    case 0x00: return CtrlChar('@');
    default:
      if (b <= 0x1A) return CtrlChar(U'a' + (b - 1));
      return CtrlChar(static_cast<char32_t>(b + 0x40));  // 1Ch-1Fh: Ctrl-\ ] ^ _
  }
}

// One UTF-8 character. Malformed input is dropped a few bytes at a time, so what follows it
// still reads.
KeyParse ParseUtf8(std::string_view bytes) {
  const Utf8Char c = DecodeUtf8Char(bytes);
  if (c.status == Utf8Char::kIncomplete) return Incomplete();
  if (c.status == Utf8Char::kBad) return Dropped(c.length);
  return Found(c.length, Char(c.code_point));
}

// A key that is not an escape sequence: a control character, ASCII or UTF-8.
KeyParse ParseSingle(std::string_view bytes) {
  const uint8_t b = Byte(bytes, 0);
  if (b < 0x20 || b == 0x7F) return Found(1, ControlKey(b));
  if (b < 0x80) return Found(1, Char(b));
  return ParseUtf8(bytes);
}

// The key that follows an Alt prefix of one Esc: the same key with Alt.
KeyParse WithAltPrefix(KeyParse inner) {
  if (inner.status == KeyParse::kIncomplete) return inner;
  ++inner.length;
  inner.event.alt = true;
  return inner;
}

// bytes starts with Esc Esc: Alt before a whole sequence, else a lone Esc.
KeyParse ParseDoubleEsc(std::string_view bytes) {
  const std::string_view rest = bytes.substr(1);
  if (rest.size() < 2) return Incomplete();
  if (rest[1] == '[') return WithAltPrefix(ParseCsi(rest));
  if (rest[1] == 'O') return WithAltPrefix(ParseSs3(rest));
  return Found(1, Plain(Key::kEsc));
}

// --- DCS: the answer to DECRQSS ------------------------------------------------------------

// The text of a status string answer for the cursor's style: "Ps SP q".
std::optional<TerminalReport> CursorStyleAnswer(std::string_view text) {
  if (!text.ends_with(" q") || text.size() < 3) return std::nullopt;
  const CsiParameters p = ParseParameters(text.substr(0, text.size() - 2));
  if (!p.valid || p.values.size() != 1 || p.values[0] < 0) return std::nullopt;
  return CursorStyleReport{p.values[0]};
}

// bytes starts with "Esc P" and holds either the start of "Esc P d $ r" (d a status digit) or
// none of it: Alt-P.
KeyParse ParseDcs(std::string_view bytes) {
  static constexpr std::string_view kAfterDigit = "$r";
  const auto answer_start = [&](size_t i) {
    if (i == 2) return bytes[i] == '0' || bytes[i] == '1';
    return bytes[i] == kAfterDigit[i - 3];
  };
  for (size_t i = 2; i < kDcsAnswerStart; ++i) {
    if (i == bytes.size()) return Incomplete();
    if (!answer_start(i)) return WithAltPrefix(ParseSingle(bytes.substr(1)));
  }
  // An answer is short: one that does not end within a sequence's longest is dropped at that
  // length, however its bytes arrive.
  const size_t end = bytes.substr(0, kMaxSequence).find("\x1b\\", kDcsAnswerStart);
  if (end == std::string_view::npos) return bytes.size() >= kMaxSequence ? Dropped(kMaxSequence) : Incomplete();
  const std::string_view text = bytes.substr(kDcsAnswerStart, end - kDcsAnswerStart);
  const std::optional<TerminalReport> report = bytes[2] == '1' ? CursorStyleAnswer(text) : std::nullopt;
  return report ? Reported(end + 2, *report) : Dropped(end + 2);
}

// bytes starts with Esc.
KeyParse ParseEscape(std::string_view bytes) {
  if (bytes.size() == 1) return Incomplete();
  if (bytes[1] == '[') return ParseCsi(bytes);
  if (bytes[1] == 'P') return ParseDcs(bytes);
  if (bytes[1] == 'O') return ParseSs3(bytes);
  if (bytes[1] == kEscByte) return ParseDoubleEsc(bytes);
  return WithAltPrefix(ParseSingle(bytes.substr(1)));
}

}  // namespace

KeyParse ParseKey(std::string_view bytes) {
  if (bytes.empty()) return Incomplete();
  if (bytes[0] == kEscByte) return ParseEscape(bytes);
  return ParseSingle(bytes);
}

// ---------------------------------------------------------------------------------------------
// Step 2: key events to BIOS codes, with the codes of the PC/AT enhanced keyboard.
// ---------------------------------------------------------------------------------------------
namespace {

// A BIOS code, or none (0 with `known` false).
struct Code {
  uint8_t code = 0;
  bool extended = false;
  bool known = false;
};
constexpr Code Ext(uint8_t code) { return {code, true, true}; }
constexpr Code Ord(uint8_t code) { return {code, false, true}; }
constexpr Code kNone{};

// The key alone, with Shift, with Ctrl and with Alt. The BIOS reports a shifted grey key (arrows,
// Home, Ins...) with its plain code.
struct KeyCodes {
  Code plain, shift, ctrl, alt;
};

constexpr KeyCodes FunctionKey(uint8_t n) {  // F1..F10, n from 0
  return {Ext(0x3B + n), Ext(0x54 + n), Ext(0x5E + n), Ext(0x68 + n)};
}

// Indexed by Key; kChar has its own rules.
constexpr std::array<KeyCodes, 27> kKeyCodes = {{
    {kNone, kNone, kNone, kNone},                    // kChar
    {Ord(0x0D), Ord(0x0D), Ord(0x0A), Ext(0x1C)},    // kEnter
    {Ord(0x1B), Ord(0x1B), kNone, Ext(0x01)},        // kEsc
    {Ord(0x08), Ord(0x08), Ord(0x7F), Ext(0x0E)},    // kBackspace
    {Ord(0x09), Ext(0x0F), Ext(0x94), Ext(0xA5)},    // kTab
    {Ext(0x48), Ext(0x48), Ext(0x8D), Ext(0x98)},    // kUp
    {Ext(0x50), Ext(0x50), Ext(0x91), Ext(0xA0)},    // kDown
    {Ext(0x4B), Ext(0x4B), Ext(0x73), Ext(0x9B)},    // kLeft
    {Ext(0x4D), Ext(0x4D), Ext(0x74), Ext(0x9D)},    // kRight
    {Ext(0x47), Ext(0x47), Ext(0x77), Ext(0x97)},    // kHome
    {Ext(0x4F), Ext(0x4F), Ext(0x75), Ext(0x9F)},    // kEnd
    {Ext(0x49), Ext(0x49), Ext(0x84), Ext(0x99)},    // kPgUp
    {Ext(0x51), Ext(0x51), Ext(0x76), Ext(0xA1)},    // kPgDn
    {Ext(0x52), Ext(0x52), Ext(0x92), Ext(0xA2)},    // kIns
    {Ext(0x53), Ext(0x53), Ext(0x93), Ext(0xA3)},    // kDel
    FunctionKey(0), FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),
    FunctionKey(5), FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9),
    {Ext(0x85), Ext(0x87), Ext(0x89), Ext(0x8B)},    // kF11
    {Ext(0x86), Ext(0x88), Ext(0x8A), Ext(0x8C)},    // kF12
}};

// Scan codes of the letter keys, for Alt-letters.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
};

// Alt with a digit or punctuation key: the codes of the enhanced keyboard BIOS.
Code AltSymbol(char32_t ch) {
  if (ch >= '1' && ch <= '9') return Ext(static_cast<uint8_t>(0x78 + (ch - '1')));
  switch (ch) {
    case '0': return Ext(0x81);
    case '-': return Ext(0x82);
    case '=': return Ext(0x83);
    case '[': return Ext(0x1A);
    case ']': return Ext(0x1B);
    case ';': return Ext(0x27);
    case '\'': return Ext(0x28);
    case '`': return Ext(0x29);
    case '\\': return Ext(0x2B);
    case ',': return Ext(0x33);
    case '.': return Ext(0x34);
    case '/': return Ext(0x35);
    default: return kNone;
  }
}

Code AltCode(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return Ext(kLetterScanCodes[ch - 'a']);
  if (ch >= 'A' && ch <= 'Z') return Ext(kLetterScanCodes[ch - 'A']);
  return AltSymbol(ch);
}

// Ctrl with a letter gives 01h-1Ah; Ctrl-2 (NUL) is the extended code 03h.
Code CtrlCode(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return Ord(static_cast<uint8_t>(ch - 'a' + 1));
  if (ch >= 'A' && ch <= 'Z') return Ord(static_cast<uint8_t>(ch - 'A' + 1));
  if (ch == '@') return Ext(0x03);
  if (ch >= '\\' && ch <= '_') return Ord(static_cast<uint8_t>(ch - 0x40));
  return kNone;
}

// A typed character as its code page 437 code. cp437 also has glyphs for the control codes
// (a smiley is 01h); those are dropped, so a typed or pasted symbol never reads as Ctrl-A.
Code TypedCode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return Ord(static_cast<uint8_t>(ch));
  if (ch < 0x80) return kNone;
  const std::optional<uint8_t> code = Cp437FromCodePoint(ch);
  if (!code || *code < 0x20 || *code == 0x7F) return kNone;
  return Ord(*code);
}

// A character key: Shift is already in the character; one of Ctrl and Alt may be added.
Code CharCode(const KeyEvent& e) {
  if (e.ctrl && e.alt) return kNone;
  if (e.ctrl) return CtrlCode(e.ch);
  if (e.alt) return AltCode(e.ch);
  return TypedCode(e.ch);
}

// Any other key: at most one modifier, since the BIOS has no codes for combinations.
Code KeyCode(const KeyEvent& e) {
  const KeyCodes& codes = kKeyCodes[static_cast<size_t>(e.key)];
  const int count = e.shift + e.ctrl + e.alt;
  if (count > 1) return kNone;
  if (e.shift) return codes.shift;
  if (e.ctrl) return codes.ctrl;
  if (e.alt) return codes.alt;
  return codes.plain;
}

}  // namespace

std::optional<BiosKey> BiosKeyFor(const KeyEvent& event) {
  const Code code = event.key == Key::kChar ? CharCode(event) : KeyCode(event);
  if (!code.known) return std::nullopt;
  return BiosKey{code.code, code.extended};
}

// ---------------------------------------------------------------------------------------------
// The decoder: both steps over a stream that may split anywhere.
// ---------------------------------------------------------------------------------------------

void KeyDecoder::Emit(const KeyEvent& event, std::vector<BiosKey>& keys) const {
  if (const std::optional<BiosKey> key = BiosKeyFor(event)) keys.push_back(*key);
}

// Skips the rest of an over-long control sequence from `pos`: its parameter bytes and its final
// byte, a "$" being final as it is to the parse (but in a private sequence). Garbage ends it as it
// ends any sequence: dropped with it, unless it is an Esc.
size_t KeyDecoder::SkipOverlong(size_t pos) {
  while (pos < held_.size()) {
    const uint8_t b = static_cast<uint8_t>(held_[pos]);
    if (IsInnerByte(b, skipping_private_)) {
      ++pos;
      continue;
    }
    skipping_ = false;
    return b == kEscByte ? pos : pos + 1;
  }
  return pos;
}

void KeyDecoder::UseTerminalKeys(const TerminalKeys& keys) {
  terminal_keys_.clear();
  const auto add = [this](const std::string& bytes, KeyEvent event) {
    if (!bytes.empty()) terminal_keys_.push_back({bytes, event});
  };
  add(keys.up, Plain(Key::kUp));
  add(keys.down, Plain(Key::kDown));
  add(keys.left, Plain(Key::kLeft));
  add(keys.right, Plain(Key::kRight));
  add(keys.home, Plain(Key::kHome));
  add(keys.end, Plain(Key::kEnd));
  add(keys.page_up, Plain(Key::kPgUp));
  add(keys.page_down, Plain(Key::kPgDn));
  add(keys.insert, Plain(Key::kIns));
  add(keys.del, Plain(Key::kDel));
  for (size_t i = 0; i < keys.function.size(); ++i) add(keys.function[i], Plain(FunctionKeyNumber(static_cast<int>(i))));
  add(keys.shift_tab, KeyEvent{Key::kTab, 0, true, false, false});
}

// The longest of the terminal's own strings that `bytes` begin with; incomplete while `bytes`
// are the start of one; kDropped (length 0) when none applies.
KeyParse KeyDecoder::MatchTerminalKey(std::string_view bytes) const {
  KeyParse best = Dropped(0);
  for (const KeyString& k : terminal_keys_) {
    if (bytes.size() < k.bytes.size()) {
      if (std::string_view(k.bytes).substr(0, bytes.size()) == bytes) return Incomplete();
    } else if (bytes.substr(0, k.bytes.size()) == k.bytes && k.bytes.size() > best.length) {
      best = Found(k.bytes.size(), k.event);
    }
  }
  return best;
}

std::vector<BiosKey> KeyDecoder::Feed(const uint8_t* bytes, size_t size) {
  held_.append(reinterpret_cast<const char*>(bytes), size);
  std::vector<BiosKey> keys;
  size_t pos = 0;
  while (pos < held_.size()) {
    if (skipping_) {
      pos = SkipOverlong(pos);
      continue;
    }
    const std::string_view rest = std::string_view(held_).substr(pos);
    KeyParse parse = MatchTerminalKey(rest);
    if (parse.status == KeyParse::kDropped) parse = ParseKey(rest);
    if (parse.status == KeyParse::kIncomplete) break;
    if (parse.status == KeyParse::kKey) Emit(parse.event, keys);
    if (parse.status == KeyParse::kReport) reports_.push_back(parse.report);
    if (parse.status == KeyParse::kOverlong) {
      skipping_ = true;
      skipping_private_ = parse.private_sequence;
    }
    pos += parse.length;
  }
  held_.erase(0, pos);
  return keys;
}

std::vector<TerminalReport> KeyDecoder::TakeReports() { return std::exchange(reports_, {}); }

// What is held is always one incomplete key. Only Esc (alone or doubled) means a key by itself;
// a cut-off sequence is dropped, since it cannot be told what it would have been. Esc P that no
// answer's "$ r" followed in time is Alt-P, and what came after it is typed.
std::vector<BiosKey> KeyDecoder::Flush() {
  std::vector<BiosKey> keys;
  skipping_ = false;  // what is missing of a cut-off sequence did not come in time
  if (held_ == "\x1b" || held_ == "\x1b\x1b") {
    for (size_t i = 0; i < held_.size(); ++i) Emit(Plain(Key::kEsc), keys);
  }
  const std::string held = std::exchange(held_, {});
  if (held.starts_with("\x1bP") && held.size() < kDcsAnswerStart) {
    Emit(WithAltPrefix(ParseSingle("P")).event, keys);
    const std::string_view after = std::string_view(held).substr(2);
    for (const BiosKey key : Feed(reinterpret_cast<const uint8_t*>(after.data()), after.size())) keys.push_back(key);
  }
  return keys;
}

}  // namespace quire
