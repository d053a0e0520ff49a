// Terminal input in two small steps: bytes into key events (UTF-8, CSI and SS3 sequences with
// xterm's modifier parameters, Esc as the Alt prefix), and key events into what the PC keyboard
// BIOS would have reported. What the terminal sends that is no key is read whole: mouse reports
// are dropped, answers to the reader's queries are kept as reports for the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_caps.h"
#include "console/terminal_report.h"

namespace quire {

// A key as the PC keyboard reports it: an ordinary character (code page 437) or the scan code of
// an extended key.
struct BiosKey {
  uint8_t code = 0;
  bool extended = false;
  bool operator==(const BiosKey&) const = default;
};

// The keys a terminal tells apart. kChar is a character key; its character is in KeyEvent::ch.
enum class Key : uint8_t {
  kChar,
  kEnter,
  kEsc,
  kBackspace,
  kTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// One key as the terminal sent it. For kChar, ch is the Unicode character; a control character
// arrives as its letter (or symbol) with ctrl set, so Ctrl-A is {kChar, 'a', ctrl}.
struct KeyEvent {
  Key key = Key::kChar;
  char32_t ch = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const KeyEvent&) const = default;
};

// The second step: what the PC keyboard BIOS reports for a key event, or nothing for a key or a
// combination it has no code for (and for characters code page 437 does not hold).
std::optional<BiosKey> BiosKeyFor(const KeyEvent& event);

// The first step on one key: how the start of `bytes` reads.
struct KeyParse {
  enum Status {
    kKey,         // `length` bytes make `event`
    kDropped,     // `length` bytes are no key (an unknown sequence, a bad byte): skip them
    kIncomplete,  // the bytes may still become a key; more are needed
    kOverlong,    // `length` bytes begin a control sequence too long to be a key: skip to its end
    kReport,      // `length` bytes are the terminal's answer `report`
  };
  Status status = kIncomplete;
  size_t length = 0;
  KeyEvent event;
  TerminalReport report;
  // kOverlong: the sequence is a private one (CSI ? ...), in which "$" is no final byte.
  bool private_sequence = false;
};
KeyParse ParseKey(std::string_view bytes);

class KeyDecoder {
 public:
  // The terminal's own key strings (from terminfo), recognised ahead of the built-in sequences:
  // the Linux console's Shift-Tab is ESC TAB, which would otherwise read as Alt-Tab.
  void UseTerminalKeys(const TerminalKeys& keys);

  // Adds bytes read from the terminal and returns the keys they complete, in order. Bytes that may
  // still begin a longer sequence (a lone Esc, a partial CSI or UTF-8 sequence) are held back.
  std::vector<BiosKey> Feed(const uint8_t* bytes, size_t size);
  // No more bytes came within the short Esc delay: whatever is held back is decided now (a lone
  // Esc is the Esc key, and so is each of two; an unfinished sequence is dropped, an over-long one
  // being skipped ends).
  std::vector<BiosKey> Flush();
  // Bytes are held back, or the rest of an over-long sequence is being skipped: either waits for
  // the Esc delay, so that a key typed later is never taken for the missing end.
  bool HasPending() const { return !held_.empty() || skipping_; }
  // The terminal's answers that the bytes fed so far completed, oldest first; taken only once.
  std::vector<TerminalReport> TakeReports();

 private:
  size_t SkipOverlong(size_t pos);
  void Emit(const KeyEvent& event, std::vector<BiosKey>& keys) const;
  KeyParse MatchTerminalKey(std::string_view bytes) const;

  struct KeyString {
    std::string bytes;
    KeyEvent event;
  };
  std::vector<KeyString> terminal_keys_;
  std::string held_;
  std::vector<TerminalReport> reports_;
  // Inside a control sequence too long to be a key: its bytes are skipped up to its final byte.
  bool skipping_ = false;
  bool skipping_private_ = false;  // ... a private one, where "$" is no final byte
};

}  // namespace quire
