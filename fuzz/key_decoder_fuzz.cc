// The key decoder over arbitrary byte streams, fed in pieces as reads from a terminal split them.
// The input's first byte gives the number of pieces and the next ones their lengths, each with a
// flag for the Esc delay running out after it (a Flush); the rest is the stream. Whatever the
// split, the keys are those of the same stream fed a whole stretch at a time between the same
// Flushes, and so are the terminal's answers read among them; every key is one that BiosKeyFor can
// give, and typed text without control bytes gives characters only.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"
#include "console/key_decoder.h"
#include "text/utf8.h"
#include "fuzz/fuzz_input.h"

namespace quire::fuzz {
namespace {

constexpr size_t kMaxPieces = 16;

struct Piece {
  std::string bytes;
  bool flush_after = false;
};

// The characters BiosKeyFor can tell apart: ASCII and code page 437's glyphs; it gives nothing for
// any other character.
std::vector<char32_t> KnownCharacters() {
  std::vector<char32_t> chars;
  for (char32_t c = 0; c < 0x80; ++c) chars.push_back(c);
  for (int b = 0x80; b <= 0xFF; ++b) {
    const Utf8Char c = DecodeUtf8Char(Cp437Glyph(static_cast<uint8_t>(b)));
    chars.push_back(c.code_point);
  }
  chars.push_back(0xA0);  // the no-break space
  return chars;
}

// Every key BiosKeyFor gives for any key event, by code and extended flag.
std::array<bool, 512> ProducibleKeys() {
  std::array<bool, 512> producible{};
  const auto add = [&](const KeyEvent& event) {
    const std::optional<BiosKey> key = BiosKeyFor(event);
    if (key) producible[key->code + (key->extended ? 256 : 0)] = true;
  };
  const std::vector<char32_t> chars = KnownCharacters();
  for (int modifiers = 0; modifiers < 8; ++modifiers) {
    const bool shift = modifiers & 1, ctrl = modifiers & 2, alt = modifiers & 4;
    for (int k = 0; k <= static_cast<int>(Key::kF12); ++k) {
      add({static_cast<Key>(k), 0, shift, ctrl, alt});
    }
    for (const char32_t c : chars) add({Key::kChar, c, shift, ctrl, alt});
  }
  return producible;
}

bool Producible(const BiosKey& key) {
  static const std::array<bool, 512> kProducible = ProducibleKeys();
  return kProducible[key.code + (key.extended ? 256 : 0)];
}

std::vector<Piece> ReadPieces(Input& input) {
  const size_t count = input.Byte() % kMaxPieces;
  std::vector<Piece> pieces(count);
  std::vector<uint8_t> lengths(count);
  for (uint8_t& length : lengths) length = input.Byte();
  for (size_t i = 0; i < count; ++i) {
    pieces[i].bytes = input.Take(lengths[i] & 0x7F);
    pieces[i].flush_after = (lengths[i] & 0x80) != 0;
  }
  pieces.push_back({input.Take(input.Left()), true});  // the end of input is a Flush too
  return pieces;
}

void Append(std::vector<BiosKey>& keys, const std::vector<BiosKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

std::vector<BiosKey> Feed(KeyDecoder& decoder, std::string_view bytes) {
  return decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<BiosKey> Flush(KeyDecoder& decoder) {
  const bool pending = decoder.HasPending();
  std::vector<BiosKey> keys = decoder.Flush();
  Require(pending || keys.empty(), "a Flush with nothing held back gives no key");
  Require(!decoder.HasPending(), "nothing is held back after a Flush");
  return keys;
}

struct Decoded {
  std::vector<BiosKey> keys;
  std::vector<TerminalReport> reports;
  bool operator==(const Decoded&) const = default;
};

void TakeReports(KeyDecoder& decoder, Decoded& decoded) {
  const std::vector<TerminalReport> more = decoder.TakeReports();
  decoded.reports.insert(decoded.reports.end(), more.begin(), more.end());
}

Decoded DecodeInPieces(const std::vector<Piece>& pieces) {
  KeyDecoder decoder;
  Decoded decoded;
  for (const Piece& piece : pieces) {
    Append(decoded.keys, Feed(decoder, piece.bytes));
    if (piece.flush_after) Append(decoded.keys, Flush(decoder));
    TakeReports(decoder, decoded);
  }
  return decoded;
}

// The pieces between two Flushes joined into one read.
Decoded DecodeInStretches(const std::vector<Piece>& pieces) {
  KeyDecoder decoder;
  Decoded decoded;
  std::string stretch;
  for (const Piece& piece : pieces) {
    stretch += piece.bytes;
    if (!piece.flush_after) continue;
    Append(decoded.keys, Feed(decoder, stretch));
    Append(decoded.keys, Flush(decoder));
    TakeReports(decoder, decoded);
    stretch.clear();
  }
  return decoded;
}

std::string Stream(const std::vector<Piece>& pieces) {
  std::string stream;
  for (const Piece& piece : pieces) stream += piece.bytes;
  return stream;
}

// Without control bytes there are no sequences and no control keys: every key is a typed
// character, and a character whose code page 437 code is a control code (a smiley is 01h) gives
// no key rather than Ctrl-A. Without Esc and 00h, nothing is an extended key.
void CheckTypedKeys(std::string_view stream, const std::vector<BiosKey>& keys) {
  const auto has_byte = [stream](auto test) {
    return std::any_of(stream.begin(), stream.end(), [&](char c) { return test(static_cast<uint8_t>(c)); });
  };
  if (!has_byte([](uint8_t b) { return b < 0x20 || b == 0x7F; })) {
    for (const BiosKey& key : keys) {
      Require(!key.extended && key.code >= 0x20 && key.code != 0x7F, "typed text gives only characters");
    }
  }
  if (!has_byte([](uint8_t b) { return b == 0x1B || b == 0x00; })) {
    for (const BiosKey& key : keys) Require(!key.extended, "only Esc and Ctrl-2 begin extended keys");
  }
}

// ParseKey never claims a key of no bytes or of more bytes than it was given: the decoder's loop
// relies on it to move on.
void CheckParses(std::string_view stream) {
  for (size_t at = 0; at < stream.size(); ++at) {
    const std::string_view rest = stream.substr(at);
    const KeyParse parse = ParseKey(rest);
    if (parse.status == KeyParse::kIncomplete) continue;
    Require(parse.length >= 1 && parse.length <= rest.size(), "a parse takes some of the bytes it was given");
  }
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quire::fuzz;
  Input input({data, size});
  const std::vector<Piece> pieces = ReadPieces(input);
  const Decoded decoded = DecodeInPieces(pieces);
  for (const quire::BiosKey& key : decoded.keys) {
    Require(Producible(key), "every key is one BiosKeyFor gives");
  }
  const std::string stream = Stream(pieces);
  Require(decoded == DecodeInStretches(pieces),
          "a stream split anywhere decodes as the same stream read whole");
  CheckTypedKeys(stream, decoded.keys);
  CheckParses(stream);
  return 0;
}
