#include "bind/line_packer.h"

#include <algorithm>

#include "book/line_decoder.h"
#include "book/phrase_table.h"
#include "book/program_marker.h"

namespace quire {
namespace {

// A byte that a packed, unmarked line would read as a phrase code.
bool HasPhraseByte(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) { return IsPhraseCode(static_cast<uint8_t>(c)); });
}

// The text written out by the codes chosen at each place (0: the character itself).
std::string Written(std::string_view text, const std::vector<uint8_t>& code_at, size_t bytes) {
  std::string packed;
  packed.reserve(bytes);
  for (size_t i = 0; i < text.size();) {
    if (code_at[i] == 0) {
      packed += text[i++];
    } else {
      packed += static_cast<char>(code_at[i]);
      i += PhraseFor(code_at[i]).size();
    }
  }
  return packed;
}

}  // namespace

LinePacker::LinePacker() {
  for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
    for (const char c : PhraseFor(static_cast<uint8_t>(code))) {
      uint8_t& symbol = symbol_of_[static_cast<uint8_t>(c)];
      if (symbol == 0) symbol = static_cast<uint8_t>(symbols_++);
    }
  }
  AddNode();  // the root
  for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
    size_t node = 0;
    for (const char c : PhraseFor(static_cast<uint8_t>(code))) {
      const size_t at = node * symbols_ + symbol_of_[static_cast<uint8_t>(c)];
      if (next_[at] == 0) {
        const size_t added = AddNode();
        next_[at] = static_cast<uint16_t>(added);
      }
      node = next_[at];
    }
    if (node != 0 && code_[node] == 0) code_[node] = static_cast<uint8_t>(code);
  }
}

size_t LinePacker::AddNode() {
  next_.resize(next_.size() + symbols_, 0);
  code_.push_back(0);
  return code_.size() - 1;
}

std::string LinePacker::Pack(std::string_view line) const {
  return PackLine(line, [this](std::string_view text) { return PackFewest(text); });
}

std::string LinePacker::PackGreedily(std::string_view line) const {
  return PackLine(line, [this](std::string_view text) { return PackLongestFirst(text); });
}

template <typename PackTextFn>
std::string LinePacker::PackLine(std::string_view line, PackTextFn pack_text) const {
  if (line.empty() || static_cast<uint8_t>(line[0]) == kEsc || line[0] == '\0') return std::string(line);
  const char mark = static_cast<char>(kPackedLineMark);
  if (line[0] == mark || HasPhraseByte(line)) return mark + std::string(line);
  // What the screen hides stays as written, so that the reader finds it as the author wrote it.
  const size_t prefix = HiddenPrefixLength(line);
  return std::string(line.substr(0, prefix)) + pack_text(line.substr(prefix));
}

LinePacker::Matches LinePacker::PhrasesAt(std::string_view text) const {
  Matches matches;
  size_t node = 0;
  for (size_t i = 0; i < text.size() && i < kLongestPhrase; ++i) {
    node = Step(node, text[i]);
    if (node == 0) break;
    if (code_[node] != 0) matches.codes[matches.count++] = code_[node];
  }
  return matches;
}

// The fewest bytes, by working back from the end of the text: the cheapest way to write what
// follows place i is one byte for what stands at i (a character, or a phrase that matches there)
// and then the cheapest way to write what follows that. One pass, a few phrases at each place.
std::string LinePacker::PackFewest(std::string_view text) const {
  const size_t n = text.size();
  std::vector<uint32_t> bytes_from(n + 1, 0);  // the fewest bytes for text[i..]
  std::vector<uint8_t> code_at(n, 0);          // the phrase taken at i, or 0 for the character
  for (size_t i = n; i-- > 0;) {
    const Matches matches = PhrasesAt(text.substr(i));
    uint32_t fewest = bytes_from[i + 1] + 1;
    uint8_t best = 0;
    // Longest first and only a strictly better one replaces it, so ties go to the longest phrase.
    for (size_t m = matches.count; m-- > 0;) {
      const uint8_t code = matches.codes[m];
      const uint32_t with_phrase = bytes_from[i + PhraseFor(code).size()] + 1;
      if (best == 0 ? with_phrase <= fewest : with_phrase < fewest) {
        fewest = with_phrase;
        best = code;
      }
    }
    bytes_from[i] = fewest;
    code_at[i] = best;
  }
  return Written(text, code_at, bytes_from[0]);
}

std::string LinePacker::PackLongestFirst(std::string_view text) const {
  std::string packed;
  packed.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Matches matches = PhrasesAt(text.substr(i));
    if (matches.count == 0) {
      packed += text[i++];
    } else {
      const uint8_t code = matches.codes[matches.count - 1];
      packed += static_cast<char>(code);
      i += PhraseFor(code).size();
    }
  }
  return packed;
}

}  // namespace quire
