// The kinds of source quire-bind reads (a book source, Markdown, a formatted man page, plain
// text), how it tells them apart, and the header settings the command line gives with --set,
// which win over the source's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bind/book_assembler.h"
#include "bind/header_directives.h"
#include "bind/source_parser.h"

namespace quire {

enum class SourceFormat { kQuire, kMarkdown, kMan, kText };

// "quire", "markdown", "man" or "text"; nothing for another name.
std::optional<SourceFormat> FormatNamed(std::string_view name);
// Markdown by the suffix ".md" or ".markdown", else a book source.
SourceFormat FormatOfFile(std::string_view path);
// "a book source", "a Markdown file", ... for messages.
std::string FormatWhat(SourceFormat format);

class HeaderOverrides {
 public:
  HeaderOverrides();
  HeaderOverrides(const HeaderOverrides&) = delete;
  HeaderOverrides& operator=(const HeaderOverrides&) = delete;

  // One "name=value" of --set: a header directive's name without its "@", and its value. False,
  // with `error`, when the directive is unknown or its value is refused.
  bool Add(std::string_view assignment, std::string& error);
  bool empty() const { return directives_.given().empty(); }
  uint8_t section_level() const { return settings_.section_level; }
  // Replaces what the source set with what the command line set.
  void ApplyTo(BookSettings& settings) const;

 private:
  BookSettings settings_;
  HeaderDirectives directives_{settings_, true};
};

// The title a file gives a book that names none itself: its name without the folder and the
// suffix, as far as code page 437 and the title's 30 characters go.
std::string TitleFromFileName(std::string_view path);

ParseResult ReadSource(std::string_view text, SourceFormat format, const ReadingOptions& options);

}  // namespace quire
