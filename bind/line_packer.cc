#include "bind/line_packer.h"

#include <algorithm>

#include "book/phrase_table.h"

namespace quire {
namespace {

constexpr char kPackedLineMark = 0x01;
constexpr char kEsc = 0x1B;
constexpr char kNul = 0x00;
constexpr std::string_view kScreenOnlyMark = "-C-";
constexpr std::string_view kMarkerStart = "[X";

// A byte that a packed, unmarked line would read as a phrase code.
bool HasPhraseByte(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) { return IsPhraseCode(static_cast<uint8_t>(c)); });
}

// How much of the line's start the screen looks at as it stands: the screen-only mark, or else
// the program marker up to its first "]" (the whole line when there is none).
size_t PrefixLength(std::string_view line) {
  if (line.substr(0, kScreenOnlyMark.size()) == kScreenOnlyMark) return kScreenOnlyMark.size();
  if (line.substr(0, kMarkerStart.size()) != kMarkerStart) return 0;
  const size_t close = line.find(']', kMarkerStart.size());
  return close == std::string_view::npos ? line.size() : close + 1;
}

}  // namespace

LinePacker::LinePacker() {
  for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
    const std::string_view phrase = PhraseFor(static_cast<uint8_t>(code));
    if (phrase.empty()) continue;
    codes_by_first_char_[static_cast<uint8_t>(phrase[0])].push_back(static_cast<uint8_t>(code));
  }
  for (auto& codes : codes_by_first_char_) {
    std::stable_sort(codes.begin(), codes.end(),
                     [](uint8_t a, uint8_t b) { return PhraseFor(a).size() > PhraseFor(b).size(); });
  }
}

std::string LinePacker::Pack(std::string_view line) const {
  return PackLine(line, [this](std::string_view text) { return PackFewest(text); });
}

std::string LinePacker::PackGreedily(std::string_view line) const {
  return PackLine(line, [this](std::string_view text) { return PackLongestFirst(text); });
}

template <typename PackTextFn>
std::string LinePacker::PackLine(std::string_view line, PackTextFn pack_text) const {
  if (line.empty() || line[0] == kEsc || line[0] == kNul) return std::string(line);
  if (line[0] == kPackedLineMark || HasPhraseByte(line)) return kPackedLineMark + std::string(line);
  const size_t prefix = PrefixLength(line);
  return std::string(line.substr(0, prefix)) + pack_text(line.substr(prefix));
}

// The fewest bytes, by working back from the end of the text: the cheapest way to write what
// follows place i is one byte for what stands at i (a character, or a phrase that matches there)
// and then the cheapest way to write what follows that. One pass, a few phrases at each place.
std::string LinePacker::PackFewest(std::string_view text) const {
  const size_t n = text.size();
  std::vector<uint32_t> bytes_from(n + 1, 0);  // the fewest bytes for text[i..]
  std::vector<uint8_t> code_at(n, 0);          // the phrase taken at i, or 0 for the character
  for (size_t i = n; i-- > 0;) {
    const std::string_view rest = text.substr(i);
    uint32_t fewest = bytes_from[i + 1] + 1;
    uint8_t best = 0;
    // Longest first and only a strictly better one replaces it, so ties go to the longest phrase.
    for (const uint8_t code : codes_by_first_char_[static_cast<uint8_t>(text[i])]) {
      const std::string_view phrase = PhraseFor(code);
      if (!rest.starts_with(phrase)) continue;
      const uint32_t with_phrase = bytes_from[i + phrase.size()] + 1;
      if (best == 0 ? with_phrase <= fewest : with_phrase < fewest) {
        fewest = with_phrase;
        best = code;
      }
    }
    bytes_from[i] = fewest;
    code_at[i] = best;
  }
  std::string packed;
  packed.reserve(bytes_from[0]);
  for (size_t i = 0; i < n;) {
    if (code_at[i] == 0) {
      packed += text[i++];
    } else {
      packed += static_cast<char>(code_at[i]);
      i += PhraseFor(code_at[i]).size();
    }
  }
  return packed;
}

std::string LinePacker::PackLongestFirst(std::string_view text) const {
  std::string packed;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t code = LongestPhrase(text.substr(i));
    if (code == 0) {
      packed += text[i++];
    } else {
      packed += static_cast<char>(code);
      i += PhraseFor(code).size();
    }
  }
  return packed;
}

uint8_t LinePacker::LongestPhrase(std::string_view text) const {
  for (const uint8_t code : codes_by_first_char_[static_cast<uint8_t>(text[0])]) {
    if (text.starts_with(PhraseFor(code))) return code;
  }
  return 0;
}

}  // namespace quire
