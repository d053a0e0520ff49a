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
  if (line.empty() || line[0] == kEsc || line[0] == kNul) return std::string(line);
  if (line[0] == kPackedLineMark || HasPhraseByte(line)) return kPackedLineMark + std::string(line);
  const size_t prefix = PrefixLength(line);
  return std::string(line.substr(0, prefix)) + PackText(line.substr(prefix));
}

std::string LinePacker::PackText(std::string_view text) const {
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
