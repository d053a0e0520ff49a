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

// kAuto: the kind that the file's name, and where that does not tell, its content tells.
enum class SourceFormat { kAuto, kQuire, kMarkdown, kMan, kText };

// "auto", "quire", "markdown", "man" or "text"; nothing for another name.
std::optional<SourceFormat> FormatNamed(std::string_view name);
// The kind a file's name tells: Markdown by the suffix ".md" or ".markdown", a book source by
// ".quire"; kAuto for any other name.
SourceFormat FormatOfName(std::string_view path);
// "a book source", "a Markdown file", ... for messages; "a source" for kAuto.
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
  // Whether the directive `name` (without its "@") was given.
  bool Gives(std::string_view name) const { return directives_.given().contains(std::string(name)); }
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
// A file's name without the folder (and without the suffix, where `without_suffix`), in code page
// 437 with "?" for a character it lacks, cut to `capacity` characters: for what is only shown.
std::string ShownFileName(std::string_view path, size_t capacity, bool without_suffix);

struct SourceReading {
  SourceFormat format = SourceFormat::kAuto;  // the reading the text was given, never kAuto
  ParseResult result;
};

// Reads the text of the file `path` in `format`. For kAuto, the name decides (FormatOfName), and
// where it does not, the content: a formatted man page (LooksLikeManPage) is one, a text that opens
// with a header directive and parses as a book source is one, and any other is plain text.
SourceReading ReadSource(std::string_view path, std::string_view text, SourceFormat format,
                         const ReadingOptions& options);

}  // namespace quire
