#include "bind/front_block.h"

#include <string>

#include "bind/header_directives.h"
#include "book/book_image.h"
#include "text/strings.h"
#include "text/utf8.h"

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

// A value without the quotes around it, and without the blanks inside them.
std::u32string_view Unquoted(std::u32string_view value, size_t& skipped) {
  if (value.size() < 2 || (value[0] != '"' && value[0] != '\'') || value.back() != value[0]) return value;
  return Trimmed(value.substr(1, value.size() - 2), skipped);
}

// "[a, b]" as "a, b".
std::u32string JoinedFlowList(std::u32string_view list) {
  std::u32string joined;
  list = list.substr(1, list.size() - 2);
  while (true) {
    const size_t comma = list.find(',');
    size_t skipped = 0;
    const std::u32string_view item = Unquoted(Trimmed(list.substr(0, comma), skipped), skipped);
    if (!item.empty()) joined += (joined.empty() ? U"" : U", ") + std::u32string(item);
    if (comma == std::u32string_view::npos) return joined;
    list = list.substr(comma + 1);
  }
}

// Whether a "---" or "..." line closes the block, looked for before its lines are read, so that
// a file whose first line is a rule is not read as one long front block.
bool HasClosingLine(std::string_view rest) {
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    if (line == "---" || line == "...") return true;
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
  // One "name: value" line and the lines that go on with its value.
  struct Named {
    std::string name;
    std::u32string value;
    int line = 0;
    int value_column = 0;
  };
  bool SplitNamed(std::u32string_view chars, Named& named);
  static bool GoesOn(std::u32string_view chars);
  static void AddLaterLine(std::u32string_view chars, Named& named);
  bool NamedValue(Named named);
  std::u32string_view CutTitle(const std::string& name, std::u32string_view value, int line, int column);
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
  std::string_view rest = text_.substr(next_);
  const std::string_view raw = TakeLine(rest);
  next_ = text_.size() - rest.size();
  ++line_;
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
  const std::u32string_view value = CutTitle(name, parts.value, line_, parts.value_column);
  return header_.Apply(name, value, line_, parts.value_column, block_.error);
}

// A title longer than the title bar holds is cut to what it shows, and the author told so.
std::u32string_view FrontBlockReader::CutTitle(const std::string& name, std::u32string_view value, int line,
                                               int column) {
  if (name != "title" || value.size() <= static_cast<size_t>(kTitleCapacity)) return value;
  warnings_.Add({line, column,
                 "the title is " + std::to_string(value.size()) +
                     " characters long: the title bar shows its first " + std::to_string(kTitleCapacity)});
  size_t skipped = 0;
  return Trimmed(value.substr(0, kTitleCapacity), skipped);
}

// "name: value" lines up to the closing "---" (or "..."). A value may go on over the lines after
// its name that are indented or are items of a list ("- a").
bool FrontBlockReader::NamedValues() {
  if (!HasClosingLine(text_.substr(next_)))
    return Fail(1, "the front block that starts here has no closing --- line");
  std::u32string chars;
  bool more = NextLine(chars);
  while (more) {
    if (chars == U"---" || chars == U"...") {
      block_.body_offset = next_;
      block_.body_line = line_ + 1;
      return true;
    }
    if (IsBlankLine(chars) || chars[0] == '#') {
      more = NextLine(chars);
      continue;
    }
    Named named;
    if (!SplitNamed(chars, named)) return false;
    while ((more = NextLine(chars)) && GoesOn(chars)) AddLaterLine(chars, named);
    if (!NamedValue(std::move(named))) return false;
  }
  return true;  // closed, as looked for above
}

// The name and the value of its line: quotes taken off, "[a, b]" as "a, b", and nothing for the
// "|" or ">" that says the value is on the lines after.
bool FrontBlockReader::SplitNamed(std::u32string_view chars, Named& named) {
  const size_t colon = chars.find(':');
  if (colon == std::u32string_view::npos) return Fail(1, "a line of the front block is 'name: value'");
  size_t skipped = 0;
  named.name = Utf8(Trimmed(chars.substr(0, colon), skipped));
  named.line = line_;
  std::u32string_view value = Unquoted(Trimmed(chars.substr(colon + 1), skipped), skipped);
  named.value_column = static_cast<int>(value.empty() ? chars.size() : value.data() - chars.data()) + 1;
  if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
    named.value = JoinedFlowList(value);
  } else if (!value.empty() && (value[0] == '|' || value[0] == '>') && value.size() <= 2) {
    named.value.clear();
  } else {
    named.value = value;
  }
  return true;
}

bool FrontBlockReader::GoesOn(std::u32string_view chars) {
  if (IsBlankLine(chars) || chars == U"---" || chars == U"...") return false;
  return chars[0] == ' ' || chars[0] == '\t' || chars == U"-" || chars.starts_with(U"- ");
}

// An item of a list joins the value after ", ", any other line after a blank.
void FrontBlockReader::AddLaterLine(std::u32string_view chars, Named& named) {
  size_t skipped = 0;
  std::u32string_view text = Trimmed(chars, skipped);
  if (text.empty() || text[0] == '#') return;
  const bool item = text == U"-" || text.starts_with(U"- ");
  if (item) text = Unquoted(Trimmed(text.substr(1), skipped), skipped);
  if (text.empty()) return;
  if (!named.value.empty()) named.value += item ? U", " : U" ";
  named.value += text;
}

bool FrontBlockReader::NamedValue(Named named) {
  if (!header_.Knows(named.name)) {
    warnings_.Add({named.line, 1, "'" + named.name + "' means nothing to a book: left out"});
    return true;
  }
  const std::u32string_view value = CutTitle(named.name, named.value, named.line, named.value_column);
  return header_.Apply(named.name, value, named.line, named.value_column, block_.error);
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
