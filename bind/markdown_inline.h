// The inline text of a Markdown block as styled code page 437 characters, each with its place in
// the source: characters in their nearest form where the code page lacks them, entities as their
// characters, emphasis as the book's styles, backticks around inline code and "~~" around struck
// text, and a link's address after its text. What md4c reports is turned into these calls by the
// reading; nothing here knows md4c.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/book_assembler.h"
#include "bind/markdown_layout.h"

namespace quire {

// A style bit of the reading's own, beside the book's: the backticks around inline code, which a
// menu title leaves out. The stored bytes never see it.
inline constexpr uint8_t kCodeMark = 0x10;

// "&#65;", "&#x41;" or "&amp;" as its character; nothing for an unknown name or a bad number.
std::optional<char32_t> EntityChar(std::string_view entity);

class InlineText {
 public:
  InlineText(BookAssembler& assembler, SourceMap& places, WarningList& warnings)
      : assembler_(assembler), places_(places), warnings_(warnings) {}

  // Each call that returns false has met a text it cannot read, and fault() says why.
  const Diagnostic& fault() const { return fault_; }

  // Text in the style of the spans it stands in, from `offset` in the source on.
  bool AppendText(std::string_view text, size_t offset);
  bool AppendEntity(std::string_view entity, size_t offset);
  void AppendSoftBreak(size_t offset);
  void AppendHardBreak(size_t offset);
  // The bytes of a character, its nearest form where code page 437 lacks it.
  std::optional<std::string_view> BytesOf(char32_t c, size_t offset);
  // Opening marks take the place of the text after them: this places those still waiting for it.
  void PlaceDueMarks(size_t offset);

  void OpenEmphasis() { ++em_depth_; }
  void CloseEmphasis() { --em_depth_; }
  void OpenStrong() { ++strong_depth_; }
  void CloseStrong() { --strong_depth_; }
  bool OpenCode(size_t offset);
  bool CloseCode(size_t offset);
  bool OpenStrike(size_t offset) { return AppendMarks('~', 2, true, offset); }
  bool CloseStrike(size_t offset) { return AppendMarks('~', 2, false, offset); }
  // What follows keeps its blanks and takes no emphasis, as code does (a link's address).
  void KeepAsWritten() { ++code_depth_; }
  void SetInHeading(bool in_heading) { in_heading_ = in_heading; }
  void OpenLink() { link_starts_.push_back(chars_.size()); }
  // A link shows its text, and then its address where that is not the same.
  void CloseLink(const std::vector<StyledChar>& address, size_t offset);

  bool empty() const { return chars_.empty(); }
  std::vector<StyledChar>& chars() { return chars_; }
  // The text read so far, moved out: its characters and each one's place in the source.
  void Take(std::vector<StyledChar>& chars, std::vector<size_t>& offsets);

 private:
  uint8_t CurrentStyle() const;
  bool AppendChar(char32_t c, size_t offset, uint8_t style);
  bool AppendMarks(char32_t c, int count, bool opening, size_t offset);
  bool Fail(Diagnostic error);

  BookAssembler& assembler_;
  SourceMap& places_;
  WarningList& warnings_;
  Diagnostic fault_;

  std::vector<StyledChar> chars_;
  std::vector<size_t> offsets_;
  size_t marks_due_from_ = SIZE_MAX;  // opening marks whose place is that of the text after them
  int em_depth_ = 0;
  int strong_depth_ = 0;
  int code_depth_ = 0;
  bool in_heading_ = false;
  std::vector<size_t> link_starts_;  // where each open link's text starts in chars_
};

}  // namespace quire
