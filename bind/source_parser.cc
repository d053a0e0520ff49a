#include "bind/source_parser.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "bind/text_line.h"
#include "bind/utf8.h"
#include "book/book_image.h"

namespace quire {

std::string FormatDiagnostic(std::string_view file, const Diagnostic& d) {
  std::string s(file);
  if (d.line > 0) s.append(":").append(std::to_string(d.line));
  if (d.line > 0 && d.column > 0) s.append(":").append(std::to_string(d.column));
  return s.append(": ").append(d.message);
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// A directive line split into its name and its value, the value without the blanks around it.
struct DirectiveParts {
  std::u32string name;
  std::u32string value;
  int value_column = 0;  // where the value starts, or just past the name when it is empty
};

DirectiveParts SplitDirective(const std::u32string& chars) {
  DirectiveParts parts;
  size_t i = 1;
  while (i < chars.size() && !IsBlank(chars[i])) parts.name += chars[i++];
  while (i < chars.size() && IsBlank(chars[i])) ++i;
  size_t end = chars.size();
  while (end > i && IsBlank(chars[end - 1])) --end;
  parts.value = chars.substr(i, end - i);
  parts.value_column = static_cast<int>(i) + 1;
  return parts;
}

std::string Utf8(std::u32string_view chars) {
  std::string s;
  for (const char32_t c : chars) s += EncodeUtf8(c);
  return s;
}

// A whole number from lowest to highest written in decimal digits only.
std::optional<int> SmallNumber(const std::u32string& value, int lowest, int highest) {
  if (value.empty() || value.size() > 3) return std::nullopt;
  int n = 0;
  for (const char32_t c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<int>(c - '0');
  }
  if (n < lowest || n > highest) return std::nullopt;
  return n;
}

// What the reader does with a text line that starts with "[X", checked so that the author hears
// of a marker the X command cannot run.
std::optional<std::string> MarkerProblem(const std::string& bytes) {
  if (bytes.rfind("[X", 0) != 0) return std::nullopt;
  const size_t colon = bytes.find(':', 2);
  if (colon == std::string::npos) {
    if (bytes.find(']') == std::string::npos) {
      return "program marker has no ':' and no ']': the reader hides the whole line and cannot "
             "run it";
    }
    return "program marker has no ':' before the program name: the reader cannot run it";
  }
  const size_t close = bytes.find(']', colon + 2);
  if (close == std::string::npos) {
    return "program marker has no ']' after the program name: the reader cannot run it";
  }
  if (close - colon - 1 > 80) {
    return "program marker's command is " + std::to_string(close - colon - 1) +
           " characters long (at most 80): the reader cannot run it";
  }
  return std::nullopt;
}

// The plain text that the find, the printer and files work on is cut at 255 characters.
constexpr size_t kPlainTextLimit = 255;

// How long a text line's plain text is (a tab is 8 blanks, emphasis codes are kept): past 255
// characters the find, the printer and files do not see the rest.
std::optional<std::string> LengthProblem(const std::string& bytes) {
  if (bytes.empty() || bytes[0] == 0x1B || bytes[0] == 0x00) return std::nullopt;
  size_t length = 0;
  for (const char c : bytes) length += c == '\t' ? 8 : 1;
  if (length <= kPlainTextLimit) return std::nullopt;
  const std::string limit = std::to_string(kPlainTextLimit);
  return "line is " + std::to_string(length) + " characters long: the find, the printer and files " +
         "see only its first " + limit;
}

class SourceParser {
 public:
  ParseResult Parse(std::string_view text);

 private:
  bool ParseLine(std::string_view raw);
  bool Directive(const std::u32string& chars);
  bool HeaderDirective(const std::string& name, const DirectiveParts& parts);
  bool Section(const DirectiveParts& parts);
  bool TextLine(const std::u32string& chars);
  bool Finish();

  bool SeenOnce(const std::string& name);
  bool ListValue(const DirectiveParts& parts, const std::string& what, const std::string& plural,
                 int capacity, size_t most, std::vector<std::string>& list);
  bool Choice(const DirectiveParts& parts, const std::string& name,
              std::initializer_list<std::string_view> words, uint8_t& field);
  bool Number(const DirectiveParts& parts, const std::string& name, int lowest, int highest, uint8_t& field);
  bool Value(const DirectiveParts& parts, const std::string& what, int capacity, std::string& field);
  bool Fail(int column, std::string message);
  bool FailAt(int line, int column, std::string message);

  ParseResult result_;
  int line_ = 0;
  bool in_header_ = true;
  int first_body_line_ = 0;
  std::optional<SourceSection> pending_section_;
  std::map<std::string, int> seen_;  // single-valued directives and the line that gave them
};

ParseResult SourceParser::Parse(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++line_;
    if (!ParseLine(raw)) return result_;
  }
  result_.ok = Finish();
  return result_;
}

bool SourceParser::ParseLine(std::string_view raw) {
  std::u32string chars;
  size_t bad = 0;
  if (!DecodeUtf8(raw, chars, bad)) return Fail(static_cast<int>(bad) + 1, "invalid UTF-8");
  if (chars.size() >= 2 && chars[0] == '@' && chars[1] == '#') return true;
  if (!chars.empty() && chars[0] == '@' && (chars.size() < 2 || chars[1] != '@')) return Directive(chars);
  return TextLine(chars);
}

bool SourceParser::Directive(const std::u32string& chars) {
  const DirectiveParts parts = SplitDirective(chars);
  const std::string name = Utf8(parts.name);
  if (name == "section") return Section(parts);
  if (name == "title" || name == "heading" || name == "info" || name == "menu-style" || name == "scheme" ||
      name == "margin" || name == "output" || name == "packed") {
    if (!in_header_) {
      return Fail(1, "@" + name + " belongs in the header, before the first text line (line " +
                         std::to_string(first_body_line_) + ")");
    }
    return HeaderDirective(name, parts);
  }
  return Fail(1, "unknown directive @" + name + " (start a text line with @@ for a literal @)");
}

bool SourceParser::HeaderDirective(const std::string& name, const DirectiveParts& parts) {
  BookSettings& s = result_.book.settings;
  if (name == "heading") {
    return ListValue(parts, "heading", "headings", kHeadingCapacity, kMaxHeadings, s.headings);
  }
  if (name == "info") {
    return ListValue(parts, "info line", "info lines", kInfoLineCapacity, kMaxInfoLines, s.info_lines);
  }
  if (!SeenOnce(name)) return false;
  if (name == "title") return Value(parts, "title", kTitleCapacity, s.title);
  if (name == "menu-style") return Number(parts, name, 1, 3, s.menu_style);
  if (name == "scheme") return Number(parts, name, 0, 18, s.scheme);
  if (name == "margin") return Number(parts, name, 0, 80, s.margin);
  if (name == "output") return Choice(parts, name, {"none", "print", "file", "both"}, s.output_options);
  uint8_t answer = 0;
  if (!Choice(parts, name, {"yes", "no"}, answer)) return false;
  s.packed = answer == 0;
  return true;
}

// One more line of a directive that may be given several times, up to `most`.
bool SourceParser::ListValue(const DirectiveParts& parts, const std::string& what, const std::string& plural,
                             int capacity, size_t most, std::vector<std::string>& list) {
  if (list.size() == most) {
    return Fail(1, "too many " + plural + ": " + std::to_string(most + 1) + " (at most " +
                       std::to_string(most) + ")");
  }
  list.emplace_back();
  return Value(parts, what, capacity, list.back());
}

// A value that must be one of a few words; the field gets the word's index.
bool SourceParser::Choice(const DirectiveParts& parts, const std::string& name,
                          std::initializer_list<std::string_view> words, uint8_t& field) {
  const std::string value = Utf8(parts.value);
  std::string listed;
  uint8_t index = 0;
  for (const std::string_view word : words) {
    if (value == word) {
      field = index;
      return true;
    }
    ++index;
    listed += (listed.empty() ? "" : index == words.size() ? " or " : ", ") + std::string(word);
  }
  return Fail(parts.value_column, "@" + name + " must be " + listed + ", not '" + value + "'");
}

bool SourceParser::Section(const DirectiveParts& parts) {
  if (in_header_) first_body_line_ = line_;
  in_header_ = false;
  if (pending_section_) return FailAt(pending_section_->source_line, 1, "section has no text lines");
  if (parts.value.empty()) return Fail(1, "@section needs a menu title");
  if (result_.book.sections.size() == kMaxMenuTitles) {
    return Fail(1, "too many sections: " + std::to_string(kMaxMenuTitles + 1) + " (at most " +
                       std::to_string(kMaxMenuTitles) + ")");
  }
  SourceSection section;
  section.source_line = line_;
  if (!Value(parts, "menu title", kMenuTitleCapacity, section.title)) return false;
  pending_section_ = section;
  return true;
}

bool SourceParser::TextLine(const std::u32string& chars) {
  if (in_header_ && chars.empty()) return true;  // blank lines between header directives
  if (in_header_) first_body_line_ = line_;
  in_header_ = false;
  std::vector<SourceLine>& lines = result_.book.lines;
  if (lines.size() == kMaxLines) {
    return Fail(1, "too many lines: " + std::to_string(kMaxLines + 1) + " (at most " +
                       std::to_string(kMaxLines) + ")");
  }
  const TextLineResult converted = ConvertTextLine(chars);
  if (!converted.ok) return Fail(converted.column, converted.message);
  if (pending_section_) {
    pending_section_->first_line = lines.size();
    result_.book.sections.push_back(*pending_section_);
    pending_section_.reset();
  }
  for (const auto& problem : {MarkerProblem(converted.bytes), LengthProblem(converted.bytes)}) {
    if (problem) result_.warnings.push_back({line_, 1, *problem});
  }
  lines.push_back({converted.bytes, line_});
  return true;
}

bool SourceParser::Finish() {
  if (pending_section_) return FailAt(pending_section_->source_line, 1, "section has no text lines");
  if (result_.book.lines.empty()) return FailAt(0, 0, "the book has no text lines");
  return true;
}

bool SourceParser::SeenOnce(const std::string& name) {
  const auto [it, fresh] = seen_.emplace(name, line_);
  if (fresh) return true;
  return Fail(1, "@" + name + " given twice (first on line " + std::to_string(it->second) + ")");
}

bool SourceParser::Number(const DirectiveParts& parts, const std::string& name, int lowest, int highest,
                          uint8_t& field) {
  const auto n = SmallNumber(parts.value, lowest, highest);
  if (!n) {
    return Fail(parts.value_column, "@" + name + " must be a number from " + std::to_string(lowest) + " to " +
                                        std::to_string(highest) + ", not '" + Utf8(parts.value) + "'");
  }
  field = static_cast<uint8_t>(*n);
  return true;
}

bool SourceParser::Value(const DirectiveParts& parts, const std::string& what, int capacity,
                         std::string& field) {
  const TextValueResult converted = ConvertTextValue(parts.value);
  if (!converted.ok) return Fail(parts.value_column + converted.column - 1, converted.message);
  if (converted.bytes.size() > static_cast<size_t>(capacity)) {
    return Fail(parts.value_column + capacity, what +
                                                   " is too long: " + std::to_string(converted.bytes.size()) +
                                                   " characters (at most " + std::to_string(capacity) + ")");
  }
  field = converted.bytes;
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
