// Binding sources into a book, short of the files: each source read in its kind, several made one
// book, the command line's header over the sources' own, the header a document gets where it
// gives none, and the book compiled. The command and the benchmarks share it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/source_parser.h"
#include "bind/source_reading.h"
#include "book/book_image.h"

namespace quire {

struct SourceText {
  std::string path;  // as given, for messages, the title and the information window
  std::string_view text;
};

struct BindRequest {
  SourceFormat format = SourceFormat::kAuto;  // of every source
  const HeaderOverrides* overrides = nullptr;   // --set, or none
  bool strict = false;
  // The day of the bind (YYYY-MM-DD) for the information window; empty for none.
  std::string date;
};

struct SourceReport {
  std::string path;
  SourceFormat format = SourceFormat::kAuto;  // the reading it was given
  WarningList warnings;
};

struct BindFault {
  std::optional<size_t> source;  // the index of the source it is in; none for the whole book
  Diagnostic diagnostic;
};

struct BoundBook {
  bool ok = false;
  BookImage image;
  BookFigures figures;
  // What each source gave, as far as the reading got: every source read, or those up to the one
  // that was refused.
  std::vector<SourceReport> sources;
  std::optional<BindFault> fault;  // when !ok
};

// A fault of a reading names it: "read as a man page: ...".
BoundBook BindSources(std::span<const SourceText> sources, const BindRequest& request);

// The information window of a book made from a Markdown file, a man page or a text that gives
// none: the title, the files' names and the day of the bind.
std::vector<std::string> DocumentInfo(const std::string& title, std::span<const SourceText> sources,
                                      const std::string& date);

}  // namespace quire
