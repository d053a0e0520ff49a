/*
 * Turns a book source text into settings, lines and sections in one pass, line by line. Parse
 * hands each line to ParseLine, which sends it to Directive or TextLine; a false from any of them
 * means the error is already in result_ and ends the parse. The first text line or @section closes
 * the header, after which header directives are refused. A section waits in pending_section_ until
 * a text line gives it a start. Finish settles what only the end of the text can show.
 */
#include "bind/source_parser.h"

#include <optional>
#include <string>

#include "bind/header_directives.h"
#include "bind/line_checks.h"
#include "bind/text_line.h"
#include "book/book_image.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace quire {

namespace {

class SourceParser {
 public:
  SourceParser() : header_(result_.book.settings, false) {}
  ParseResult Parse(std::string_view text);

 private:
  bool ParseLine(std::string_view raw);
  bool Directive(const std::u32string& chars);
  bool Section(const DirectiveParts& parts);
  bool TextLine(const std::u32string& chars);
  bool Finish();

  bool Fail(int column, std::string message);
  bool FailAt(int line, int column, std::string message);

  // Must stay declared before header_, whose constructor is given this result's settings: members
  // are built in the order of declaration.
  ParseResult result_;
  HeaderDirectives header_;
  int line_ = 0;
  bool in_header_ = true;
  int first_body_line_ = 0;
  std::optional<SourceSection> pending_section_;
};

ParseResult SourceParser::Parse(std::string_view text) {
  text = WithoutByteOrderMark(text);
  while (!text.empty()) {
    ++line_;
    if (!ParseLine(TakeLine(text))) return result_;
  }
  result_.ok = Finish();
  return result_;
}

bool SourceParser::ParseLine(std::string_view raw) {
  // Past the most lines a book holds only text lines are counted: the fault is at the first of
  // them, and says how many there are.
  if (result_.book.lines_past_limit > 0) {
    // A lone @ opens a directive and @@ a literal @, so "@@x" counts and "@section" does not;
    // nothing is decoded or checked here any more.
    if (raw.empty() || raw[0] != '@' || raw.starts_with("@@")) ++result_.book.lines_past_limit;
    return true;
  }
  std::u32string chars;
  size_t bad = 0;
  if (!DecodeUtf8(raw, chars, bad)) return Fail(static_cast<int>(bad) + 1, "invalid UTF-8");
  // A line opening with @# is dropped wherever it stands, and does not end the header.
  if (chars.size() >= 2 && chars[0] == '@' && chars[1] == '#') return true;
  if (!chars.empty() && chars[0] == '@' && (chars.size() < 2 || chars[1] != '@')) return Directive(chars);
  return TextLine(chars);
}

bool SourceParser::Directive(const std::u32string& chars) {
  const DirectiveParts parts = SplitDirective(chars);
  const std::string name = Utf8(parts.name);
  if (name == "section") return Section(parts);
  if (header_.Knows(name)) {
    if (!in_header_) {
      return Fail(1, "@" + name + " belongs in the header, before the first text line (line " +
                         std::to_string(first_body_line_) + ")");
    }
    // Apply reports into result_.error itself, so Fail is not called after it.
    if (header_.Apply(name, parts.value, line_, parts.value_column, result_.error)) return true;
    result_.ok = false;
    return false;
  }
  return Fail(1, "unknown directive @" + name + " (start a text line with @@ for a literal @)");
}

bool SourceParser::Section(const DirectiveParts& parts) {
  if (in_header_) first_body_line_ = line_;
  in_header_ = false;
  if (pending_section_) return FailAt(pending_section_->source_line, 1, "section has no text lines");
  if (parts.value.empty()) return Fail(1, "@section needs a menu title");
  // No section is pending here, so the list holds every earlier one and the count is exact.
  if (result_.book.sections.size() == kMaxMenuTitles) {
    return Fail(1, "too many sections: " + std::to_string(kMaxMenuTitles + 1) + " (at most " +
                       std::to_string(kMaxMenuTitles) + ")");
  }
  SourceSection section;
  section.source_line = line_;
  const TextValueResult title = ConvertTextValue(parts.value);
  // Both columns count from 1: a value at column 10 with its fault at 3 is reported at 12.
  if (!title.ok) return Fail(parts.value_column + title.column - 1, title.message);
  if (title.bytes.size() > static_cast<size_t>(kMenuTitleCapacity)) {
    return Fail(parts.value_column + kMenuTitleCapacity,
                "menu title is too long: " + std::to_string(title.bytes.size()) + " characters (at most " +
                    std::to_string(kMenuTitleCapacity) + ")");
  }
  section.title = title.bytes;
  pending_section_ = section;
  return true;
}

bool SourceParser::TextLine(const std::u32string& chars) {
  if (in_header_ && chars.empty()) return true;  // blank lines between header directives
  if (in_header_) first_body_line_ = line_;
  in_header_ = false;
  std::vector<SourceLine>& lines = result_.book.lines;
  // From here on ParseLine only counts. This line is not converted, and a pending section is left
  // as it is.
  if (lines.size() == kMaxLines) {
    result_.book.lines_past_limit = 1;
    result_.book.first_source_line_past_limit = line_;
    return true;
  }
  const TextLineResult converted = ConvertTextLine(chars);
  if (!converted.ok) return Fail(converted.column, converted.message);
  if (pending_section_) {
    // The line itself is pushed further down, so the size now is the index it is about to get.
    pending_section_->first_line = lines.size();
    result_.book.sections.push_back(*pending_section_);
    pending_section_.reset();
  }
  for (const auto& problem : {MarkerProblem(converted.bytes), LengthProblem(converted.bytes)}) {
    if (problem) result_.warnings.Add({line_, 1, *problem});
  }
  lines.push_back({converted.bytes, line_});
  return true;
}

bool SourceParser::Finish() {
  // Comes before the pending check, because a section whose text lies past the limit is still
  // pending and would be refused for the wrong reason.
  if (result_.book.lines_past_limit > 0) return true;  // the compiler says by how many lines
  if (pending_section_) return FailAt(pending_section_->source_line, 1, "section has no text lines");
  if (result_.book.lines.empty()) return FailAt(0, 0, "the book has no text lines");
  return true;
}

bool SourceParser::Fail(int column, std::string message) { return FailAt(line_, column, std::move(message)); }

bool SourceParser::FailAt(int line, int column, std::string message) {
  result_.ok = false;
  result_.error = {line, column, std::move(message)};
  return false;
}

}  // namespace

ParseResult ParseBookSource(std::string_view text) { return SourceParser().Parse(text); }

}  // namespace quire
