#include "bind/front_block.h"

#include <string>

#include "bind/header_directives.h"
#include "bind/utf8.h"

namespace quire {
namespace {

bool IsBlankLine(std::u32string_view chars) {
  return chars.find_first_not_of(U" \t") == std::u32string_view::npos;
}

std::u32string_view Trimmed(std::u32string_view chars, size_t& skipped) {
  skipped = chars.find_first_not_of(U" \t");
  if (skipped == std::u32string_view::npos) {
    skipped = chars.size();
    return {};
  }
  const size_t end = chars.find_last_not_of(U" \t");
  return chars.substr(skipped, end + 1 - skipped);
}

// Whether a "---" or "..." line closes the block, looked for before its lines are read, so that
// a file whose first line is a rule is not read as one long front block.
bool HasClosingLine(std::string_view rest) {
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line == "---" || line == "...") return true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

class FrontBlockReader {
 public:
  FrontBlockReader(std::string_view text, BookSettings& settings, WarningList& warnings)
      : text_(text), header_(settings, true), warnings_(warnings) {}

  FrontBlock Read();

 private:
  // The next line of the text as characters; false at the end.
  bool NextLine(std::u32string& chars);
  bool Directives(std::u32string chars);
  bool NamedValues();
  bool Directive(std::u32string_view chars);
  bool NamedValue(std::u32string_view chars);
  void EndsBefore() { block_.body_offset = line_start_, block_.body_line = line_; }
  bool Fail(int column, std::string message);

  std::string_view text_;
  HeaderDirectives header_;
  WarningList& warnings_;
  FrontBlock block_;
  size_t next_ = 0;        // the start of the line after the current one
  size_t line_start_ = 0;  // of the current line
  int line_ = 0;
};

FrontBlock FrontBlockReader::Read() {
  std::u32string chars;
  while (NextLine(chars) && IsBlankLine(chars)) {
  }
  if (chars == U"---") {
    if (!NamedValues()) return block_;
  } else if (!chars.empty() && chars[0] == '@') {
    if (!Directives(chars)) return block_;
  }
  block_.ok = true;
  return block_;
}

bool FrontBlockReader::NextLine(std::u32string& chars) {
  if (next_ >= text_.size()) {
    line_start_ = text_.size();
    return false;
  }
  line_start_ = next_;
  const size_t end = text_.find('\n', next_);
  std::string_view raw =
      text_.substr(next_, end == std::string_view::npos ? std::string_view::npos : end - next_);
  next_ = end == std::string_view::npos ? text_.size() : end + 1;
  ++line_;
  if (raw.ends_with('\r')) raw.remove_suffix(1);
  size_t bad = 0;
  DecodeUtf8(raw, chars, bad);  // the text has been checked whole already
  return true;
}

// Lines of "@name value", comments and blank lines up to the first line that is none of them.
bool FrontBlockReader::Directives(std::u32string chars) {
  do {
    if (IsBlankLine(chars) || (chars.size() >= 2 && chars[0] == '@' && chars[1] == '#')) continue;
    if (chars[0] != '@') {
      EndsBefore();
      return true;
    }
    if (!Directive(chars)) return false;
  } while (NextLine(chars));
  EndsBefore();
  return true;
}

bool FrontBlockReader::Directive(std::u32string_view chars) {
  const DirectiveParts parts = SplitDirective(chars);
  const std::string name = Utf8(parts.name);
  if (name == "section") return Fail(1, "@section has no place in Markdown: headings start the sections");
  if (!header_.Knows(name)) {
    return Fail(1, "unknown directive @" + name + " (a line of Markdown that starts with @ is written \\@)");
  }
  return header_.Apply(name, parts.value, line_, parts.value_column, block_.error);
}

// "name: value" lines up to the closing "---" (or "...").
bool FrontBlockReader::NamedValues() {
  if (!HasClosingLine(text_.substr(next_)))
    return Fail(1, "the front block that starts here has no closing --- line");
  std::u32string chars;
  while (NextLine(chars)) {
    if (chars == U"---" || chars == U"...") {
      block_.body_offset = next_;
      block_.body_line = line_ + 1;
      return true;
    }
    if (IsBlankLine(chars) || chars[0] == '#') continue;
    if (!NamedValue(chars)) return false;
  }
  return true;  // closed, as looked for above
}

bool FrontBlockReader::NamedValue(std::u32string_view chars) {
  const size_t colon = chars.find(':');
  if (colon == std::u32string_view::npos) return Fail(1, "a line of the front block is 'name: value'");
  size_t skipped = 0;
  const std::string name = Utf8(Trimmed(chars.substr(0, colon), skipped));
  std::u32string_view value = Trimmed(chars.substr(colon + 1), skipped);
  int value_column = static_cast<int>(colon + 1 + skipped) + 1;
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    size_t inside = 0;
    value = Trimmed(value.substr(1, value.size() - 2), inside);
    value_column += static_cast<int>(inside) + 1;
  }
  if (!header_.Knows(name)) {
    warnings_.Add({line_, 1, "'" + name + "' means nothing to a book: left out"});
    return true;
  }
  return header_.Apply(name, value, line_, value_column, block_.error);
}

bool FrontBlockReader::Fail(int column, std::string message) {
  block_.error = {line_, column, std::move(message)};
  return false;
}

}  // namespace

FrontBlock ReadFrontBlock(std::string_view text, BookSettings& settings, WarningList& warnings) {
  return FrontBlockReader(text, settings, warnings).Read();
}

}  // namespace quire
