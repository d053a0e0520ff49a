#include "bind/several_sources.h"

#include <algorithm>

#include "bind/source_reading.h"
#include "book/book_image.h"

namespace quire {
namespace {

// Whether a file needs a section of its own title before its own sections: for its lines before
// the first of them, or for all its lines.
bool NeedsALeadSection(const BookSource& book) {
  return !book.lines.empty() && (book.sections.empty() || book.sections.front().first_line > 0);
}

size_t OwnSectionCount(const std::vector<SourceBook>& sources) {
  size_t count = 0;
  for (const SourceBook& source : sources) {
    count += source.book.sections.size() + (NeedsALeadSection(source.book) ? 1 : 0);
  }
  return count;
}

class Joiner {
 public:
  explicit Joiner(bool own_sections) { joined_.own_sections = own_sections; }

  void Add(size_t file, const SourceBook& source);
  JoinedBook Take() { return std::move(joined_); }

 private:
  void AddSections(const SourceBook& source, size_t first_line);
  void SeparateFrom(const BookSource& next);
  void AddLines(size_t file, const BookSource& book);

  JoinedBook joined_;
};

void Joiner::Add(size_t file, const SourceBook& source) {
  BookSource& book = joined_.book;
  if (file == 0) book.settings = source.book.settings;
  book.settings.packed = book.settings.packed || source.book.settings.packed;
  SeparateFrom(source.book);
  const size_t first_line = book.lines.size();
  joined_.first_lines.push_back(first_line);
  AddSections(source, first_line);
  AddLines(file, source.book);
}

// A file's first line does not follow straight on from the last of the file before: a blank line
// comes between them, as one comes before a heading within a file, unless either file has its own.
void Joiner::SeparateFrom(const BookSource& next) {
  std::vector<SourceLine>& lines = joined_.book.lines;
  if (lines.empty() || lines.size() >= kMaxLines || next.lines.empty()) return;
  if (lines.back().bytes.empty() || next.lines.front().bytes.empty()) return;
  lines.push_back({"", lines.back().source_line, LineForm::kAsStored});
}

void Joiner::AddSections(const SourceBook& source, size_t first_line) {
  std::vector<SourceSection>& sections = joined_.book.sections;
  // Past the most lines a book holds nothing is kept: the book is refused for its length.
  if (first_line >= kMaxLines || source.book.lines.empty()) return;
  const int first_source_line = source.book.lines.front().source_line;
  if (!joined_.own_sections || NeedsALeadSection(source.book)) {
    sections.push_back({FileTitle(source), first_line, first_source_line});
  }
  if (!joined_.own_sections) return;
  for (const SourceSection& section : source.book.sections) {
    if (first_line + section.first_line >= kMaxLines) return;
    sections.push_back({section.title, first_line + section.first_line, section.source_line});
  }
}

void Joiner::AddLines(size_t file, const BookSource& from) {
  BookSource& book = joined_.book;
  for (const SourceLine& line : from.lines) {
    if (book.lines.size() < kMaxLines) {
      book.lines.push_back(line);
      continue;
    }
    if (book.lines_past_limit++ == 0) {
      book.first_source_line_past_limit = line.source_line;
      joined_.past_limit_file = file;
    }
  }
  if (from.lines_past_limit > 0 && book.lines_past_limit == 0) {
    book.first_source_line_past_limit = from.first_source_line_past_limit;
    joined_.past_limit_file = file;
  }
  book.lines_past_limit += from.lines_past_limit;
}

}  // namespace

std::string FileTitle(const SourceBook& source) {
  if (!source.book.settings.title.empty()) return source.book.settings.title;
  return ShownFileName(source.path, kTitleCapacity, true);
}

JoinedBook JoinBooks(std::vector<SourceBook> sources) {
  const bool own_sections = OwnSectionCount(sources) <= static_cast<size_t>(kMaxMenuTitles);
  if (!own_sections && sources.size() > static_cast<size_t>(kMaxMenuTitles)) {
    JoinedBook refused;
    refused.error = {0, 0,
                     "too many sources: " + std::to_string(sources.size()) + " (at most " +
                         std::to_string(kMaxMenuTitles) + ", one section each)"};
    return refused;
  }
  Joiner joiner(own_sections);
  for (size_t file = 0; file < sources.size(); ++file) joiner.Add(file, sources[file]);
  JoinedBook joined = joiner.Take();
  joined.ok = true;
  return joined;
}

size_t FileOfLine(const JoinedBook& joined, size_t line) {
  if (line >= joined.book.lines.size() && joined.book.lines_past_limit > 0) return joined.past_limit_file;
  const auto after = std::upper_bound(joined.first_lines.begin(), joined.first_lines.end(), line);
  return after == joined.first_lines.begin() ? 0 : static_cast<size_t>(after - joined.first_lines.begin()) - 1;
}

}  // namespace quire
