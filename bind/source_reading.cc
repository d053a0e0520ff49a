/*
 * Decides which format a source is in and runs the reader for it, and holds the helpers that turn
 * names into formats, titles and messages. ReadSource takes the first of these that settles it:
 * the format asked for, the file name's suffix, the look of a man page, an opening header
 * directive that parses, and last plain text. HeaderOverrides gathers header directives given
 * apart from a source: Add checks and stores each one, and ApplyTo later copies those given over a
 * book's settings.
 */
#include "bind/source_reading.h"

#include <algorithm>
#include <cctype>

#include "bind/man_reader.h"
#include "bind/markdown_reader.h"
#include "bind/text_reader.h"
#include "book/book_image.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace quire {

std::optional<SourceFormat> FormatNamed(std::string_view name) {
  if (name == "auto") return SourceFormat::kAuto;
  if (name == "quire") return SourceFormat::kQuire;
  if (name == "markdown") return SourceFormat::kMarkdown;
  if (name == "man") return SourceFormat::kMan;
  if (name == "text") return SourceFormat::kText;
  return std::nullopt;
}

// The suffix is compared as written, so "notes.md" is Markdown and "NOTES.MD" stays kAuto, left
// for ReadSource to settle by the content.
SourceFormat FormatOfName(std::string_view path) {
  if (path.ends_with(".md") || path.ends_with(".markdown")) return SourceFormat::kMarkdown;
  if (path.ends_with(".quire")) return SourceFormat::kQuire;
  return SourceFormat::kAuto;
}

std::string FormatWhat(SourceFormat format) {
  switch (format) {
    case SourceFormat::kMarkdown:
      return "a Markdown file";
    case SourceFormat::kMan:
      return "a man page";
    case SourceFormat::kText:
      return "a text";
    case SourceFormat::kAuto:
      return "a source";
    case SourceFormat::kQuire:
      break;
  }
  return "a book source";
}

HeaderOverrides::HeaderOverrides() = default;

bool HeaderOverrides::Add(std::string_view assignment, std::string& error) {
  // Only the first = splits, so "title=a=b" sets the title to "a=b". Without one, the name is the
  // whole text and is refused below, before equals + 1 could wrap to 0.
  const size_t equals = assignment.find('=');
  const std::string name(assignment.substr(0, equals));
  if (equals == std::string_view::npos || !directives_.Knows(name)) {
    error =
        "--set " + std::string(assignment) + ": give a header directive and its value, as --set title=Notes";
    return false;
  }
  std::u32string value;
  size_t bad = 0;
  if (!DecodeUtf8(assignment.substr(equals + 1), value, bad)) {
    error = "--set " + std::string(assignment) + ": invalid UTF-8";
    return false;
  }
  // Without the blanks around it, as a directive's value is read.
  const size_t first = value.find_first_not_of(U" \t");
  // " Notes " has its first non-blank at 1 and its last at 5, which gives 5 characters from 1; a
  // value of blanks alone becomes empty.
  value = first == std::u32string::npos ? std::u32string()
                                        : value.substr(first, value.find_last_not_of(U" \t") + 1 - first);
  Diagnostic fault;
  if (directives_.Apply(name, value, 0, 1, fault)) return true;
  error = "--set " + std::string(assignment) + ": " + fault.message;
  return false;
}

// Only directives that were given are copied, so defaults in settings_ do not displace the
// source's own header. A directive that Add accepts but that has no line here would be taken and
// then lost.
void HeaderOverrides::ApplyTo(BookSettings& s) const {
  const auto& given = directives_.given();
  const auto set = [&](const char* name) { return given.contains(name); };
  if (set("title")) s.title = settings_.title;
  if (set("heading")) s.headings = settings_.headings;
  if (set("info")) s.info_lines = settings_.info_lines;
  if (set("menu-style")) s.menu_style = settings_.menu_style;
  if (set("scheme")) s.scheme = settings_.scheme;
  if (set("margin")) s.margin = settings_.margin;
  if (set("output")) s.output_options = settings_.output_options;
  if (set("packed")) s.packed = settings_.packed;
  if (set("section-level")) s.section_level = settings_.section_level;
}

namespace {

std::string_view BaseName(std::string_view path, bool without_suffix) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // "a.tar.gz" becomes "a.tar", while a name such as ".notes" keeps its only dot, as cutting there
  // would leave nothing.
  if (without_suffix && dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

}  // namespace

std::string ShownFileName(std::string_view path, size_t capacity, bool without_suffix) {
  std::string_view name = BaseName(path, without_suffix);
  std::string shown;
  while (!name.empty() && shown.size() < capacity) {
    const Utf8Char c = DecodeUtf8Char(name);
    const std::optional<uint8_t> byte =
        c.status == Utf8Char::kChar && c.code_point >= 0x20 && c.code_point != 0x7F
            ? Cp437FromCodePoint(c.code_point)
            : std::nullopt;
    // The bytes under 20h are the reader's codes (emphasis, tab, ...), not characters to show here.
    shown += byte && *byte >= 0x20 ? static_cast<char>(*byte) : '?';
    // Moves on by at least one byte, so that a decoded length of 0 cannot loop for ever.
    name.remove_prefix(std::max<size_t>(c.length, 1));
  }
  return shown;
}

// Gives up with an empty title at the first character it cannot show, where ShownFileName would
// put a question mark.
std::string TitleFromFileName(std::string_view path) {
  const std::string_view name = BaseName(path, true);
  std::u32string chars;
  size_t bad = 0;
  if (!DecodeUtf8(name, chars, bad)) return "";
  std::string title;
  for (const char32_t c : chars) {
    const std::optional<uint8_t> byte = c >= 0x20 && c != 0x7F ? Cp437FromCodePoint(c) : std::nullopt;
    if (!byte) return "";
    title += static_cast<char>(*byte);
  }
  // The cut comes before the trimming, so that a blank left at the new end goes too.
  title.resize(std::min(title.size(), static_cast<size_t>(kTitleCapacity)));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  while (!title.empty() && title.front() == ' ') title.erase(0, 1);
  return title;
}

namespace {

// The first line, after a byte order mark, is a header directive: "@" and a letter.
bool OpensWithADirective(std::string_view text) {
  text = WithoutByteOrderMark(text);
  return text.size() >= 2 && text[0] == '@' && std::isalpha(static_cast<unsigned char>(text[1]));
}

ParseResult ReadAs(std::string_view text, SourceFormat format, const ReadingOptions& options) {
  switch (format) {
    case SourceFormat::kMarkdown:
      return ReadMarkdown(text, options);
    case SourceFormat::kMan:
      return ReadManPage(text, options);
    case SourceFormat::kText:
      return ReadPlainText(text, options);
    case SourceFormat::kAuto:
    case SourceFormat::kQuire:
      break;
  }
  return ParseBookSource(text);
}

}  // namespace

SourceReading ReadSource(std::string_view path, std::string_view text, SourceFormat format,
                         const ReadingOptions& options) {
  if (format == SourceFormat::kAuto) format = FormatOfName(path);
  if (format == SourceFormat::kAuto && LooksLikeManPage(text)) format = SourceFormat::kMan;
  // A format that was asked for or found is final: a fault there is reported, not tried again as
  // plain text.
  if (format != SourceFormat::kAuto) return {format, ReadAs(text, format, options)};
  // Almost any plain text parses as a book source, which would hide its "~" and the starts of lines
  // the reader takes for marks: a book source not named so says what it is by opening with a
  // header directive, and parses.
  if (OpensWithADirective(text)) {
    ParseResult as_source = ParseBookSource(text);
    // A failed parse is dropped with its error, and the text is read as plain text below.
    if (as_source.ok) return {SourceFormat::kQuire, std::move(as_source)};
  }
  return {SourceFormat::kText, ReadPlainText(text, options)};
}

}  // namespace quire
