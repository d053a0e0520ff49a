// Footnotes in Markdown, which md4c does not read: the definitions ("[^label]: text" at the start of
// a line, its further lines indented) are taken out of the text md4c reads, each as a text of its
// own, and the references ("[^label]" in inline text outside code) are found in the inline text
// once it is read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bind/book_assembler.h"

namespace quire {

struct FootnoteDefinition {
  std::string label;  // as written, ASCII
  size_t offset = 0;  // of its "[^" in the source
  // The note's Markdown: the text after "]:" and the lines after it, without their indentation.
  std::string text;
  // Where each line of `text` starts, there and in the source.
  std::vector<std::pair<size_t, size_t>> line_starts;

  // The source offset of an offset into `text`.
  size_t SourceOffset(size_t at) const;
};

struct Footnotes {
  std::vector<FootnoteDefinition> definitions;  // in the order of the source
  // The source with every byte of the definitions' lines but the line ends made a blank, so that
  // whatever md4c reads stands at the place it has in the source; empty when there are none.
  std::string blanked;
};

// The definitions in `text` from `from` on, outside fenced code blocks. A definition's later lines
// are those right after it that are indented, and after empty lines those indented by 4 or more.
Footnotes TakeFootnotes(std::string_view text, size_t from);

// A label as references and definitions are matched: ASCII letters in lower case.
std::string FoldedLabel(std::string_view label);

// Inline text with each "[^label]" outside code (characters marked kNoBreak) replaced by what
// `replacement` gives for its label, and left as it stands where that gives nothing. `offsets`,
// the source offset of each character, follows: a replacement takes the place of its "[".
void ReplaceReferences(
    std::vector<StyledChar>& chars, std::vector<size_t>& offsets,
    const std::function<std::optional<std::string>(std::string_view label, size_t offset)>& replacement);

}  // namespace quire
