/*
 * Takes source texts to a compiled book image, stopping at the first fault. BindSources reads each
 * text in its format, joins the books when there are several, lays the command line's header over
 * the result, fills in what a document leaves out, and compiles. A refusal returns the same
 * BoundBook with the reports gathered so far, so warnings survive a fault. At least one source is
 * needed, since the first one's format and text steer the defaults.
 */
#include "bind/source_binding.h"

#include <utility>

#include "bind/front_block.h"
#include "bind/several_sources.h"
#include "text/utf8.h"

namespace quire {
namespace {

constexpr uint8_t kBothOutputs = 3;  // P prints and T sends to a file

bool IsDocument(SourceFormat format) {
  return format == SourceFormat::kMarkdown || format == SourceFormat::kMan || format == SourceFormat::kText;
}

// Whether a Markdown file's front block says which output commands the book offers: read once
// more over settings whose output no directive can give, to see whether one did.
bool FrontBlockGivesOutput(std::string_view text) {
  constexpr uint8_t kNotGiven = 0xFF;
  BookSettings probe;
  probe.output_options = kNotGiven;
  WarningList ignored;
  ReadFrontBlock(WithoutByteOrderMark(text), probe, ignored);
  return probe.output_options != kNotGiven;
}

// A document is for reading: its book offers P and T, and its information window says what it
// is, unless the source or the command line says otherwise.
void GiveDocumentHeader(BookSettings& settings, const SourceReport& first, std::string_view first_text,
                        std::span<const SourceText> sources, const BindRequest& request) {
  // With several sources the first alone decides, as its header is the one the joined book keeps.
  if (!IsDocument(first.format)) return;
  if (settings.info_lines.empty()) settings.info_lines = DocumentInfo(settings.title, sources, request.date);
  const bool output_given = (request.overrides != nullptr && request.overrides->Gives("output")) ||
                            (first.format == SourceFormat::kMarkdown && FrontBlockGivesOutput(first_text));
  if (!output_given) settings.output_options = kBothOutputs;
}

BindFault ReadingFault(size_t source, SourceFormat format, const Diagnostic& error) {
  return {source, {error.line, error.column, "read as " + FormatWhat(format) + ": " + error.message}};
}

BoundBook Refused(BoundBook bound, BindFault fault) {
  bound.fault = std::move(fault);
  return bound;
}

// The capacity must be at least 3, the room of the dots: at 10, a text of 12 bytes keeps its first
// 7 and gets "...".
std::string Shortened(std::string text, size_t capacity) {
  if (text.size() <= capacity) return text;
  return text.substr(0, capacity - 3) + "...";
}

}  // namespace

std::vector<std::string> DocumentInfo(const std::string& title, std::span<const SourceText> sources,
                                      const std::string& date) {
  std::vector<std::string> lines;
  const size_t capacity = kInfoLineCapacity;
  if (!title.empty()) lines.push_back(Shortened(title, capacity));
  std::string names;
  for (const SourceText& source : sources) {
    if (!names.empty()) names += ", ";
    // One byte over the capacity is let through, so that a name cut here is still too long for
    // Shortened, which then marks the cut with dots.
    names += ShownFileName(source.path, capacity + 1, false);
    if (names.size() > capacity) break;
  }
  lines.push_back(Shortened(names, capacity));
  if (!date.empty()) lines.push_back("Bound on " + date);
  return lines;
}

BoundBook BindSources(std::span<const SourceText> sources, const BindRequest& request) {
  BoundBook bound;
  std::vector<SourceBook> books;
  bool any_markdown = false;
  for (size_t i = 0; i < sources.size(); ++i) {
    ReadingOptions options;
    options.section_level = request.overrides != nullptr ? request.overrides->section_level() : 0;
    options.fallback_title = TitleFromFileName(sources[i].path);
    options.strict = request.strict;
    SourceReading reading = ReadSource(sources[i].path, sources[i].text, request.format, options);
    // Reported before the result is checked, so that a refused source still shows its format and
    // warnings; the error stays in `reading` for the fault below.
    bound.sources.push_back({sources[i].path, reading.format, std::move(reading.result.warnings)});
    if (!reading.result.ok) return Refused(std::move(bound), ReadingFault(i, reading.format, reading.result.error));
    any_markdown = any_markdown || reading.format == SourceFormat::kMarkdown;
    books.push_back({sources[i].path, std::move(reading.result.book)});
  }
  // Known only once the sources are read: with the format left at kAuto, ReadSource decides it.
  if (request.overrides != nullptr && request.overrides->section_level() != 0 && !any_markdown) {
    return Refused(std::move(bound), {std::nullopt, {0, 0, "--set section-level is for Markdown alone"}});
  }
  JoinedBook joined;
  // A single source skips JoinBooks, which would add a section for lines before its first one.
  if (books.size() == 1) {
    joined.ok = true;
    joined.book = std::move(books.front().book);
    joined.first_lines = {0};
  } else {
    joined = JoinBooks(std::move(books));
    if (!joined.ok) return Refused(std::move(bound), {std::nullopt, joined.error});
  }
  BookSettings& settings = joined.book.settings;
  // The overrides go first: GiveDocumentHeader puts the final title in the information window, and
  // fills that window only if it is still empty.
  if (request.overrides != nullptr) request.overrides->ApplyTo(settings);
  GiveDocumentHeader(settings, bound.sources.front(), sources.front().text, sources, request);
  CompileResult compiled = CompileBook(joined.book);
  if (!compiled.ok) {
    // One source's fault is always its own; of several, only a fault at a line is one source's.
    std::optional<size_t> source;
    if (sources.size() == 1) source = 0;
    // The line is an index into the joined book, which FileOfLine maps back through first_lines.
    if (compiled.error_line) source = FileOfLine(joined, *compiled.error_line);
    return Refused(std::move(bound), {source, compiled.error});
  }
  bound.ok = true;
  bound.image = std::move(compiled.image);
  bound.figures = compiled.figures;
  return bound;
}

}  // namespace quire
