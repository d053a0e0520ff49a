#include "bind/markdown_reader.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bind/front_block.h"
#include "bind/markdown_footnotes.h"
#include "bind/markdown_inline.h"
#include "bind/markdown_layout.h"
#include "book/book_image.h"
#include "text/utf8.h"

namespace quire {
namespace {

// However deep quotes and lists nest, their indentation stops here: the lines of a deeply nested
// paragraph would otherwise grow with the nesting, and the book with the square of it.
constexpr int kMostIndent = 40;
constexpr size_t kDeepestNesting = 64;
constexpr int kQuoteIndent = 4;
constexpr int kCodeIndent = 4;      // a code block's lines stand this far in from the text
constexpr uint8_t kTaskDone = 0xFB;  // '√' of "- [x]"
constexpr uint8_t kTaskOpen = 0xFA;  // '·' of "- [ ]"

struct Container {
  enum Kind { kQuote, kList, kItem } kind = kQuote;
  bool tight = false;  // a list whose items are not set apart by blank lines
  bool ordered = false;
  unsigned next_number = 1;
  char delimiter = '.';
  std::string marker;  // an item's bullet or number, on its first line
  int indent = 0;

  static Container Quote() {
    Container quote;
    quote.indent = kQuoteIndent;
    return quote;
  }
  static Container List(bool tight, bool ordered, unsigned start, char delimiter) {
    Container list;
    list.kind = kList;
    list.tight = tight;
    list.ordered = ordered;
    list.next_number = start;
    list.delimiter = delimiter;
    return list;
  }
  static Container Item(std::string marker, bool tight) {
    Container item;
    item.kind = kItem;
    item.tight = tight;
    item.indent = static_cast<int>(marker.size());
    item.marker = std::move(marker);
    return item;
  }
};

// What the first reading finds out about the headings, to choose the ones that start sections.
struct HeadingCensus {
  std::array<size_t, 7> count{};  // by level
  bool first_block_seen = false;
  unsigned first_block_heading = 0;  // the level of the heading that is the first block, or 0
};

Align AlignOf(MD_ALIGN align) {
  return align == MD_ALIGN_RIGHT ? Align::kRight : align == MD_ALIGN_CENTER ? Align::kCenter : Align::kLeft;
}

// The bytes of styled characters without the emphasis, and without the marks around inline code.
std::string PlainBytes(const std::vector<StyledChar>& chars) {
  std::string bytes;
  for (const StyledChar& c : chars) {
    if (!(c.style & kCodeMark)) bytes += static_cast<char>(c.byte);
  }
  return bytes;
}

void TrimEnd(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

class MarkdownReader {
 public:
  MarkdownReader(std::string_view text, const ReadingOptions& options)
      : text_(text),
        options_(options),
        places_(text),
        assembler_(result_.warnings, options),
        inline_(assembler_, places_, result_.warnings) {}

  ParseResult Read();

 private:
  // md4c's callbacks, each back to the reader.
  static int EnterBlockOf(MD_BLOCKTYPE type, void* detail, void* self);
  static int LeaveBlockOf(MD_BLOCKTYPE type, void* detail, void* self);
  static int EnterSpanOf(MD_SPANTYPE type, void* detail, void* self);
  static int LeaveSpanOf(MD_SPANTYPE type, void* detail, void* self);
  static int TextOf(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self);
  static int CountHeading(MD_BLOCKTYPE type, void* detail, void* census);
  bool TakeHeadingCensus(std::string_view body, HeadingCensus& census);
  bool Parse(std::string_view markdown);

  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type, void* detail);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int Text(MD_TEXTTYPE type, std::string_view text);

  // The headings that start sections.
  void ChooseSections(const HeadingCensus& census);
  unsigned DefaultSectionLevel(const HeadingCensus& census) const;
  bool StartsSection();
  void EnterContainer(Container container);
  void LeaveContainer();
  void EnterItem(const MD_BLOCK_LI_DETAIL& item);
  bool InTightList() const;
  void EndBlock() { blank_pending_ = !InTightList(); }

  // Inline text.
  bool InFile(const char* text) const;
  size_t OffsetOf(const char* text) const;
  void TakeInline(std::vector<StyledChar>& chars, std::vector<size_t>& offsets);
  bool AppendLinkAddress(const MD_SPAN_A_DETAIL& link);
  int LeaveSpan(MD_SPANTYPE type, void* detail);
  bool ReadAttribute(const MD_ATTRIBUTE& attribute, std::vector<StyledChar>& out);
  bool InlineRead(bool ok) { return ok || Fail(inline_.fault()); }

  // Footnotes.
  void IndexFootnotes();
  void NumberReferences(std::vector<StyledChar>& chars, std::vector<size_t>& offsets);
  std::optional<std::string> Reference(std::string_view label, size_t offset);
  bool EndSection();
  bool Notes();
  bool Note(size_t index, int number);
  void WarnOfUnreferencedNotes();

  // Blocks into book lines.
  bool FlushParagraph();
  bool EmitWrapped(const std::vector<WrappedLine>& lines, const std::vector<size_t>& offsets);
  size_t EmptyHeadingOffset() const;
  bool Heading(unsigned level);
  void TakeTitle(const std::vector<StyledChar>& chars, size_t offset);
  std::string MenuTitle(const std::vector<StyledChar>& chars, size_t offset);
  bool SectionHeading(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets,
                      size_t offset);
  bool OpenBook();
  bool EmitHeading(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets, uint8_t style,
                   bool ruled);
  bool VerbatimBlock();
  bool EmitThematicBreak();
  void EndCell();
  bool TableBlock();
  bool StartLine(int source_line);
  bool Emit(std::string bytes, int source_line, bool literal);
  bool EmitCode(std::string bytes, int source_line);
  std::string Prefix();
  int Indent() const;
  int Margin() const { return assembler_.book().settings.margin; }

  bool Fail(Diagnostic error);
  void Warn(size_t offset, std::string message);

  std::string_view text_;
  ReadingOptions options_;
  SourceMap places_;
  ParseResult result_;
  BookAssembler assembler_;
  MD_PARSER parser_{};
  bool failed_ = false;

  // What md4c reads: the text, or the copy of it without the footnote definitions.
  std::string_view parsed_;
  Footnotes footnotes_;
  std::unordered_map<std::string, size_t> note_by_label_;
  std::vector<int> note_numbers_;  // of each definition; 0 until it is referred to
  int notes_numbered_ = 0;
  std::vector<size_t> pending_notes_;              // referred to in this section, to be shown at its end
  const FootnoteDefinition* note_read_ = nullptr;  // the note md4c reads now, if any

  unsigned section_level_ = 1;
  bool level_one_is_title_ = false;
  bool title_from_heading_ = false;
  // The headings of the section level and how many of them start sections: all, or where they
  // are more than the menu holds, as many as it has room for, spread over them.
  size_t section_headings_ = 0;
  size_t sections_planned_ = 0;
  size_t section_headings_seen_ = 0;
  std::string opening_title_;  // the menu title of the text before the first section heading

  std::vector<Container> containers_;
  size_t nesting_past_the_deepest_ = 0;
  bool blank_pending_ = false;
  size_t lines_at_section_start_ = 0;

  InlineText inline_;
  size_t last_offset_ = 0;
  bool image_warning_due_ = false;
  int html_warned_line_ = 0;

  enum class Verbatim { kNone, kCode, kHtml } verbatim_ = Verbatim::kNone;
  std::string verbatim_text_;  // code page 437 bytes, lines ended by '\n'
  std::vector<size_t> verbatim_line_offsets_;
  bool verbatim_place_due_ = false;
  std::optional<Table> table_;
  bool in_table_head_ = false;
  Align cell_align_ = Align::kLeft;
};

ParseResult MarkdownReader::Read() {
  if (const auto fault = CheckText(text_, places_)) {
    result_.error = *fault;
    return result_;
  }
  BookSource& book = assembler_.book();
  const FrontBlock front = ReadFrontBlock(text_, book.settings, result_.warnings);
  if (!front.ok) {
    result_.error = front.error;
    return result_;
  }
  title_from_heading_ = book.settings.title.empty();
  footnotes_ = TakeFootnotes(text_, front.body_offset);
  parsed_ = footnotes_.blanked.empty() ? text_ : std::string_view(footnotes_.blanked);
  IndexFootnotes();
  const std::string_view body = parsed_.substr(front.body_offset);
  HeadingCensus census;
  if (!TakeHeadingCensus(body, census)) return result_;
  ChooseSections(census);
  parser_.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
  parser_.enter_block = EnterBlockOf;
  parser_.leave_block = LeaveBlockOf;
  parser_.enter_span = EnterSpanOf;
  parser_.leave_span = LeaveSpanOf;
  parser_.text = TextOf;
  last_offset_ = front.body_offset;
  if (!Parse(body) || !FlushParagraph() || !EndSection()) return result_;
  WarnOfUnreferencedNotes();
  if (book.settings.title.empty()) book.settings.title = options_.fallback_title;
  result_.ok = assembler_.TakeBook(result_.book, result_.error);
  return result_;
}

// md4c over `markdown` with the reader's callbacks; false, with the fault set, when it fails.
bool MarkdownReader::Parse(std::string_view markdown) {
  const int status = md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser_, this);
  if (failed_) return false;
  if (status != 0) return Fail({0, 0, "the Markdown could not be read (out of memory)"});
  return true;
}

// A first reading that only counts headings, so that the section level is known before the first.
bool MarkdownReader::TakeHeadingCensus(std::string_view body, HeadingCensus& census) {
  MD_PARSER parser{};
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
  parser.enter_block = CountHeading;
  parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
  parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
  if (md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &census) == 0) return true;
  return Fail({0, 0, "the Markdown could not be read (out of memory)"});
}

int MarkdownReader::CountHeading(MD_BLOCKTYPE type, void* detail, void* census) {
  auto& headings = *static_cast<HeadingCensus*>(census);
  if (type == MD_BLOCK_DOC) return 0;
  const unsigned level = type == MD_BLOCK_H ? static_cast<MD_BLOCK_H_DETAIL*>(detail)->level : 0;
  if (!headings.first_block_seen) headings.first_block_heading = level;
  headings.first_block_seen = true;
  if (level > 0) ++headings.count[level];
  return 0;
}

unsigned MarkdownReader::DefaultSectionLevel(const HeadingCensus& census) const {
  const BookSettings& settings = assembler_.book().settings;
  return options_.section_level   ? options_.section_level
         : settings.section_level ? settings.section_level
         : census.count[1] == 1   ? 2
                                  : 1;
}

// The section level, and which of its headings start sections. Where the menu cannot hold them
// all, the nearest level up that makes a menu of two to 56 sections starts them instead; where
// there is none, as many of them as the menu holds start sections, spread evenly, and the others
// are headings within those sections. The text before the first section heading takes one more.
void MarkdownReader::ChooseSections(const HeadingCensus& census) {
  const auto opening = [&](unsigned level) {
    return census.count[level] > 0 && census.first_block_heading != level ? size_t{1} : size_t{0};
  };
  const auto fits = [&](unsigned level) {
    return census.count[level] + opening(level) <= static_cast<size_t>(kMaxMenuTitles);
  };
  const unsigned wanted = DefaultSectionLevel(census);
  section_level_ = wanted;
  const std::string too_many = std::to_string(census.count[wanted]) + " headings of level " +
                               std::to_string(wanted) + ", and the section menu holds " +
                               std::to_string(kMaxMenuTitles) + ": ";
  for (unsigned level = wanted - 1; !fits(wanted) && level >= 1; --level) {
    if (census.count[level] < 2 || !fits(level)) continue;
    section_level_ = level;
    result_.warnings.Add(
        {0, 0, too_many + "those of level " + std::to_string(level) + " start the sections"});
    break;
  }
  section_headings_ = census.count[section_level_];
  sections_planned_ = section_headings_;
  if (!fits(section_level_)) {
    sections_planned_ = static_cast<size_t>(kMaxMenuTitles) - opening(section_level_);
    result_.warnings.Add({0, 0,
                          too_many + std::to_string(sections_planned_) +
                              " of them, spread evenly, start sections, and the others are headings "
                              "within those"});
  }
  level_one_is_title_ = section_level_ > 1 && census.count[1] == 1;
}

// Whether the next heading of the section level starts a section: the i-th of n does where
// i * planned / n reaches a whole number it did not reach before, which makes `planned` sections.
bool MarkdownReader::StartsSection() {
  const size_t i = section_headings_seen_++;
  if (sections_planned_ >= section_headings_ || i == 0) return true;
  return i * sections_planned_ / section_headings_ != (i - 1) * sections_planned_ / section_headings_;
}

int MarkdownReader::EnterBlockOf(MD_BLOCKTYPE type, void* detail, void* self) {
  return static_cast<MarkdownReader*>(self)->EnterBlock(type, detail);
}
int MarkdownReader::LeaveBlockOf(MD_BLOCKTYPE type, void* detail, void* self) {
  return static_cast<MarkdownReader*>(self)->LeaveBlock(type, detail);
}
int MarkdownReader::EnterSpanOf(MD_SPANTYPE type, void* detail, void* self) {
  return static_cast<MarkdownReader*>(self)->EnterSpan(type, detail);
}
int MarkdownReader::LeaveSpanOf(MD_SPANTYPE type, void* detail, void* self) {
  return static_cast<MarkdownReader*>(self)->LeaveSpan(type, detail);
}
int MarkdownReader::TextOf(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
  auto* reader = static_cast<MarkdownReader*>(self);
  return reader->Text(type, std::string_view(text, size));
}

// Every callback answers 1 once the reading has failed, which makes md4c stop.
int MarkdownReader::EnterBlock(MD_BLOCKTYPE type, void* detail) {
  if (type != MD_BLOCK_TH && type != MD_BLOCK_TD && !FlushParagraph()) return 1;
  switch (type) {
    case MD_BLOCK_QUOTE:
      EnterContainer(Container::Quote());
      break;
    case MD_BLOCK_UL: {
      const auto* list = static_cast<MD_BLOCK_UL_DETAIL*>(detail);
      EnterContainer(Container::List(list->is_tight != 0, false, 1, '.'));
      break;
    }
    case MD_BLOCK_OL: {
      const auto* list = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
      EnterContainer(Container::List(list->is_tight != 0, true, list->start, list->mark_delimiter));
      break;
    }
    case MD_BLOCK_LI:
      EnterItem(*static_cast<MD_BLOCK_LI_DETAIL*>(detail));
      break;
    case MD_BLOCK_H:
      inline_.SetInHeading(true);
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      verbatim_ = type == MD_BLOCK_CODE ? Verbatim::kCode : Verbatim::kHtml;
      verbatim_text_.clear();
      verbatim_line_offsets_.clear();
      break;
    case MD_BLOCK_HR:
      if (!EmitThematicBreak()) return 1;
      break;
    case MD_BLOCK_TABLE:
      table_.emplace();
      break;
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
      in_table_head_ = type == MD_BLOCK_THEAD;
      break;
    case MD_BLOCK_TR:
      table_->rows.emplace_back();
      if (in_table_head_) ++table_->head_rows;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      cell_align_ = AlignOf(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
      break;
    default:
      break;
  }
  return failed_ ? 1 : 0;
}

int MarkdownReader::LeaveBlock(MD_BLOCKTYPE type, void* detail) {
  bool ok = true;
  switch (type) {
    case MD_BLOCK_P:
      ok = FlushParagraph();
      EndBlock();
      break;
    case MD_BLOCK_H:
      inline_.SetInHeading(false);
      ok = Heading(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      ok = VerbatimBlock();
      verbatim_ = Verbatim::kNone;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      EndCell();
      break;
    case MD_BLOCK_TABLE:
      ok = TableBlock();
      table_.reset();
      break;
    case MD_BLOCK_LI:
    case MD_BLOCK_QUOTE:
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      ok = FlushParagraph();
      if (type == MD_BLOCK_LI && !containers_.empty() && !containers_.back().marker.empty() && ok) {
        // An item with nothing in it still shows its bullet.
        ok = Emit(Prefix(), places_.LineOf(last_offset_), false);
      }
      LeaveContainer();
      EndBlock();
      break;
    default:
      break;
  }
  return ok && !failed_ ? 0 : 1;
}

int MarkdownReader::EnterSpan(MD_SPANTYPE type, void*) {
  bool ok = true;
  switch (type) {
    case MD_SPAN_EM:
      inline_.OpenEmphasis();
      break;
    case MD_SPAN_STRONG:
      inline_.OpenStrong();
      break;
    case MD_SPAN_CODE:
      ok = InlineRead(inline_.OpenCode(last_offset_));
      break;
    case MD_SPAN_DEL:
      ok = InlineRead(inline_.OpenStrike(last_offset_));
      break;
    case MD_SPAN_A:
      inline_.OpenLink();
      break;
    case MD_SPAN_IMG:
      // Its place is that of its text, which comes next.
      image_warning_due_ = true;
      break;
    default:
      break;
  }
  return ok ? 0 : 1;
}

int MarkdownReader::LeaveSpan(MD_SPANTYPE type, void* detail) {
  bool ok = true;
  switch (type) {
    case MD_SPAN_EM:
      inline_.CloseEmphasis();
      break;
    case MD_SPAN_STRONG:
      inline_.CloseStrong();
      break;
    case MD_SPAN_CODE:
      ok = InlineRead(inline_.CloseCode(last_offset_));
      break;
    case MD_SPAN_DEL:
      ok = InlineRead(inline_.CloseStrike(last_offset_));
      break;
    case MD_SPAN_A:
      ok = AppendLinkAddress(*static_cast<MD_SPAN_A_DETAIL*>(detail));
      break;
    case MD_SPAN_IMG:
      if (image_warning_due_)
        Warn(last_offset_, "an image cannot be shown in a book, and this one has no text");
      image_warning_due_ = false;
      break;
    default:
      break;
  }
  return ok && !failed_ ? 0 : 1;
}

// Text md4c reads is either in the text (or its copy without footnotes, which has the same
// places) or in the note being read, whose places are the source's too.
bool MarkdownReader::InFile(const char* text) const {
  const auto within = [text](std::string_view buffer) {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    return at >= begin && at <= begin + buffer.size();
  };
  return within(parsed_) || (note_read_ && within(note_read_->text));
}

size_t MarkdownReader::OffsetOf(const char* text) const {
  if (!InFile(text)) return last_offset_;  // text md4c made itself
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  if (note_read_) {
    const auto note = reinterpret_cast<std::uintptr_t>(note_read_->text.data());
    if (at >= note && at <= note + note_read_->text.size()) return note_read_->SourceOffset(at - note);
  }
  return static_cast<size_t>(at - reinterpret_cast<std::uintptr_t>(parsed_.data()));
}

int MarkdownReader::Text(MD_TEXTTYPE type, std::string_view text) {
  const size_t offset = OffsetOf(text.data());
  last_offset_ = offset;
  inline_.PlaceDueMarks(offset);
  if (image_warning_due_) {
    Warn(offset, "an image cannot be shown in a book: its text is shown instead");
    image_warning_due_ = false;
  }
  bool ok = true;
  if (verbatim_ != Verbatim::kNone) {
    if (verbatim_ == Verbatim::kHtml && verbatim_text_.empty()) {
      Warn(offset, "raw HTML cannot be shown in a book: it is shown as it is written");
    }
    // The indentation of a line comes from md4c's own blanks, so a line's place is that of its
    // first piece that stands in the file.
    const bool in_file = InFile(text.data());
    for (size_t i = 0; i < text.size() && ok; ++i) {
      if (verbatim_text_.empty() || verbatim_text_.back() == '\n') {
        verbatim_line_offsets_.push_back(offset + i);
        verbatim_place_due_ = !in_file;
      } else if (verbatim_place_due_ && in_file) {
        verbatim_line_offsets_.back() = offset + i;
        verbatim_place_due_ = false;
      }
      if (text[i] == '\n') {
        verbatim_text_ += '\n';
        continue;
      }
      const Utf8Char c = DecodeUtf8Char(text.substr(i));
      const std::optional<std::string_view> bytes = inline_.BytesOf(c.code_point, offset + i);
      ok = InlineRead(bytes.has_value());
      if (ok) verbatim_text_ += *bytes;
      i += c.length - 1;
    }
    return ok ? 0 : 1;
  }
  switch (type) {
    case MD_TEXT_SOFTBR:
      inline_.AppendSoftBreak(offset);
      break;
    case MD_TEXT_BR:
      inline_.AppendHardBreak(offset);
      break;
    case MD_TEXT_ENTITY:
      ok = InlineRead(inline_.AppendEntity(text, offset));
      break;
    case MD_TEXT_HTML: {
      const int line = places_.LineOf(offset);
      if (html_warned_line_ != line) {
        Warn(offset, "raw HTML cannot be shown in a book: it is shown as it is written");
        html_warned_line_ = line;
      }
      ok = InlineRead(inline_.AppendText(text, offset));
      break;
    }
    default:
      ok = InlineRead(inline_.AppendText(text, offset));
      break;
  }
  return ok ? 0 : 1;
}

// An attribute's text (a link's address) read apart from the inline text, as it is written.
bool MarkdownReader::ReadAttribute(const MD_ATTRIBUTE& attribute, std::vector<StyledChar>& out) {
  InlineText text(assembler_, places_, result_.warnings);
  text.KeepAsWritten();
  for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const std::string_view part(attribute.text + attribute.substr_offsets[i],
                                attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
    const size_t offset = OffsetOf(part.data());
    const bool ok = attribute.substr_types[i] == MD_TEXT_ENTITY ? text.AppendEntity(part, offset)
                                                                : text.AppendText(part, offset);
    if (!ok) return Fail(text.fault());
  }
  out = std::move(text.chars());
  return true;
}

bool MarkdownReader::AppendLinkAddress(const MD_SPAN_A_DETAIL& link) {
  std::vector<StyledChar> address;
  if (!ReadAttribute(link.href, address)) return false;
  inline_.CloseLink(address, last_offset_);
  return true;
}

// Quotes and lists nested deeper than any indentation shows are counted, not kept, so that what
// each line does with its containers does not grow with the nesting.
void MarkdownReader::EnterContainer(Container container) {
  if (containers_.size() == kDeepestNesting) {
    ++nesting_past_the_deepest_;
    return;
  }
  containers_.push_back(std::move(container));
}

void MarkdownReader::LeaveContainer() {
  if (nesting_past_the_deepest_ > 0) {
    --nesting_past_the_deepest_;
  } else if (!containers_.empty()) {
    containers_.pop_back();
  }
}

// An item's bullet or number, and after it the mark of a task: '√' done, '·' still to do.
void MarkdownReader::EnterItem(const MD_BLOCK_LI_DETAIL& item) {
  std::string task;
  if (item.is_task) task = {static_cast<char>(item.task_mark == ' ' ? kTaskOpen : kTaskDone), ' '};
  if (containers_.empty() || containers_.back().kind != Container::kList || nesting_past_the_deepest_ > 0) {
    EnterContainer(Container::Item("- " + task, false));
    return;
  }
  Container& list = containers_.back();
  std::string marker = list.ordered ? std::to_string(list.next_number++) + list.delimiter + " " : "- ";
  EnterContainer(Container::Item(std::move(marker) + task, list.tight));
}
bool MarkdownReader::InTightList() const {
  for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
    if (it->kind != Container::kQuote) return it->tight;
    return false;
  }
  return false;
}

int MarkdownReader::Indent() const {
  int indent = 0;
  for (const Container& c : containers_) indent += c.indent;
  return std::min(indent, kMostIndent);
}

// What goes before the text of the next line: the indentation of the quotes and lists it stands
// in, and the bullet or number of an item on its first line.
std::string MarkdownReader::Prefix() {
  std::string prefix;
  for (Container& c : containers_) {
    if (c.kind == Container::kItem && !c.marker.empty()) {
      prefix += c.marker;
      c.marker.clear();
    } else {
      prefix.append(static_cast<size_t>(c.indent), ' ');
    }
  }
  if (prefix.size() > static_cast<size_t>(kMostIndent)) {
    // Past the deepest indentation only the bullets are kept, so that the items still show.
    const size_t bullet = prefix.find_first_not_of(' ', kMostIndent);
    prefix = std::string(static_cast<size_t>(kMostIndent), ' ') +
             (bullet == std::string::npos ? std::string() : prefix.substr(bullet));
  }
  return prefix;
}

// Before the first line of a block: the blank line that sets it apart from the one before, unless
// it opens its section or the book.
bool MarkdownReader::StartLine(int source_line) {
  if (!blank_pending_) return true;
  blank_pending_ = false;
  if (assembler_.LineCount() == lines_at_section_start_) return true;
  Diagnostic error;
  if (!assembler_.AddLine("", source_line, false, error)) return Fail(error);
  return true;
}

bool MarkdownReader::Emit(std::string bytes, int source_line, bool literal) {
  Diagnostic error;
  if (!assembler_.AddLine(std::move(bytes), source_line, literal, error)) return Fail(error);
  return true;
}

// A line of a code block, set apart from the text in its own look.
bool MarkdownReader::EmitCode(std::string bytes, int source_line) {
  Diagnostic error;
  if (!assembler_.AddCodeLine(std::move(bytes), source_line, error)) return Fail(error);
  return true;
}

// The inline text read so far, moved out, with its footnote references numbered.
void MarkdownReader::TakeInline(std::vector<StyledChar>& chars, std::vector<size_t>& offsets) {
  inline_.Take(chars, offsets);
  NumberReferences(chars, offsets);
}

bool MarkdownReader::FlushParagraph() {
  if (inline_.empty() || failed_) return !failed_;
  std::vector<StyledChar> chars;
  std::vector<size_t> offsets;
  TakeInline(chars, offsets);
  // Indented lines start with blanks, so only lines at the left edge can start with a mark.
  return EmitWrapped(WrapWords(chars, TextRoom(Margin(), Indent()), Indent() == 0), offsets);
}

// Lines of inline text whose characters stand at `offsets` in the source.
bool MarkdownReader::EmitWrapped(const std::vector<WrappedLine>& lines, const std::vector<size_t>& offsets) {
  if (lines.empty()) return true;
  if (!StartLine(places_.LineOf(offsets[lines.front().first]))) return false;
  for (const WrappedLine& line : lines) {
    if (!Emit(Prefix() + StyledBytes(line.chars), places_.LineOf(offsets[line.first]), false)) return false;
  }
  return true;
}

// md4c gives no place for a heading without text: it is the next line, after the text seen
// last, that starts with "#".
size_t MarkdownReader::EmptyHeadingOffset() const {
  const bool at_line_start = last_offset_ == 0 || text_[last_offset_ - 1] == '\n';
  if (at_line_start && last_offset_ < text_.size() && text_[last_offset_] == '#') return last_offset_;
  for (size_t at = text_.find('\n', last_offset_); at != std::string_view::npos;
       at = text_.find('\n', at + 1)) {
    const size_t start = text_.find_first_not_of(' ', at + 1);
    if (start != std::string_view::npos && text_[start] == '#') return start;
  }
  return last_offset_;
}

// Headings of a note are lesser headings: a note starts no section.
bool MarkdownReader::Heading(unsigned level) {
  std::vector<StyledChar> chars;
  std::vector<size_t> offsets;
  TakeInline(chars, offsets);
  for (StyledChar& c : chars) {
    if (c.byte == kHardBreak) c.byte = ' ';
  }
  const size_t offset = offsets.empty() ? EmptyHeadingOffset() : offsets.front();
  const bool in_note = note_read_ != nullptr;
  const bool is_title = level == 1 && level_one_is_title_ && !in_note;
  if (is_title) {
    if (title_from_heading_) TakeTitle(chars, offset);
    opening_title_ = MenuTitle(chars, offset);
  }
  if (level == section_level_ && !is_title && !in_note && StartsSection())
    return SectionHeading(chars, offsets, offset);
  // Headings above the section level, and those of it that start no section, look like those that
  // start sections; those below are underlined, as a book source writes its lesser headings.
  const bool above = level <= section_level_ && !in_note;
  return EmitHeading(chars, offsets, above ? kBold : kUnderline, above);
}

void MarkdownReader::TakeTitle(const std::vector<StyledChar>& chars, size_t offset) {
  std::string title = PlainBytes(chars);
  if (title.size() > static_cast<size_t>(kTitleCapacity)) {
    Warn(offset, "the title is " + std::to_string(title.size()) +
                     " characters long: the title bar shows its first " + std::to_string(kTitleCapacity));
    title.resize(kTitleCapacity);
    TrimEnd(title);
  }
  assembler_.book().settings.title = title;
}

std::string MarkdownReader::MenuTitle(const std::vector<StyledChar>& chars, size_t offset) {
  std::string title = PlainBytes(chars);
  if (title.size() > static_cast<size_t>(kMenuTitleCapacity)) {
    Warn(offset, "the heading is " + std::to_string(title.size()) +
                     " characters long: the section menu shows its first " +
                     std::to_string(kMenuTitleCapacity));
    title.resize(kMenuTitleCapacity);
    TrimEnd(title);
  }
  return title;
}

// A section heading ends the section before it, notes and all, and stands after an empty line.
bool MarkdownReader::SectionHeading(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets,
                                    size_t offset) {
  const Diagnostic place = places_.At(offset, "");
  if (PlainBytes(chars).empty())
    return Fail({place.line, place.column, "a heading that starts a section needs a title"});
  std::string title = MenuTitle(chars, offset);
  if (!EndSection() || !OpenBook()) return false;
  if (assembler_.LineCount() > 0 && !Emit("", place.line, false)) return false;
  Diagnostic error;
  if (!assembler_.StartSection(std::move(title), place.line, place.column, error)) return Fail(error);
  blank_pending_ = false;
  lines_at_section_start_ = assembler_.LineCount();
  return EmitHeading(chars, offsets, kBold, true);
}

// The text before the first section heading is a section of its own, the book's opening, named
// after the level-1 title or else the book's title, so that the menu leads to it too.
bool MarkdownReader::OpenBook() {
  BookSource& book = assembler_.book();
  if (!book.sections.empty() || book.lines.empty()) return true;
  std::string title = !opening_title_.empty()        ? opening_title_
                      : !book.settings.title.empty() ? book.settings.title
                                                     : options_.fallback_title;
  if (title.empty()) return true;  // nothing to call it: its lines go with the first section
  title.resize(std::min(title.size(), static_cast<size_t>(kMenuTitleCapacity)));
  book.sections.push_back({std::move(title), 0, book.lines.front().source_line});
  return true;
}

// A heading as lines of its own, set apart from what follows, its rule (if any) from the place of
// its text.
bool MarkdownReader::EmitHeading(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets,
                                 uint8_t style, bool ruled) {
  if (chars.empty()) return true;
  const int room = TextRoom(Margin(), Indent());
  const HeadingLayout heading = HeadingLines(chars, style, ruled, room, Indent() == 0);
  if (!EmitWrapped(heading.text, offsets)) return false;
  if (!heading.rule.empty() && !Emit(Prefix() + heading.rule, places_.LineOf(offsets.front()), false))
    return false;
  EndBlock();
  return true;
}

// A block of raw HTML: its lines as they stand, tabs and all. A code block the same, indented
// beyond the text and each line in the look of code.
bool MarkdownReader::VerbatimBlock() {
  if (verbatim_text_.empty()) return true;
  if (verbatim_text_.back() != '\n') verbatim_text_ += '\n';
  const bool code = verbatim_ == Verbatim::kCode;
  size_t line_index = 0;
  size_t from = 0;
  for (size_t end = verbatim_text_.find('\n'); end != std::string::npos;
       end = verbatim_text_.find('\n', from)) {
    std::string line = verbatim_text_.substr(from, end - from);
    from = end + 1;
    const size_t offset =
        line_index < verbatim_line_offsets_.size() ? verbatim_line_offsets_[line_index] : last_offset_;
    ++line_index;
    const int source_line = places_.LineOf(offset);
    if (line_index == 1 && !StartLine(source_line)) return false;
    const std::string prefix = Prefix() + std::string(code ? kCodeIndent : 0, ' ');
    if (!line.empty()) line = prefix + line;
    if (!(code ? EmitCode(std::move(line), source_line) : Emit(std::move(line), source_line, true)))
      return false;
  }
  EndBlock();
  return true;
}

bool MarkdownReader::EmitThematicBreak() {
  const int source_line = places_.LineOf(last_offset_);
  if (!StartLine(source_line)) return false;
  if (!Emit(Prefix() + ThematicBreak(TextRoom(Margin(), Indent())), source_line, false)) return false;
  EndBlock();
  return true;
}

// A cell is one line of text: its hard breaks and tabs become blanks.
void MarkdownReader::EndCell() {
  TableRow& row = table_->rows.back();
  TableCell cell{{}, cell_align_};
  std::vector<size_t> offsets;
  TakeInline(cell.chars, offsets);
  if (row.source_line == 0 && !offsets.empty()) row.source_line = places_.LineOf(offsets.front());
  for (StyledChar& c : cell.chars) {
    if (c.byte == kHardBreak || c.byte == '\t') c = {' ', c.style};
  }
  row.cells.push_back(std::move(cell));
}

// A table laid out where it stands, its rows from the place of their first text (or the table's).
bool MarkdownReader::TableBlock() {
  Table& table = *table_;
  if (table.rows.empty()) return true;
  const int first_line =
      table.rows.front().source_line ? table.rows.front().source_line : places_.LineOf(last_offset_);
  for (TableRow& row : table.rows) {
    if (row.source_line == 0) row.source_line = first_line;
  }
  const TableLayout layout = LayOutTable(table, Margin(), Indent());
  if (layout.lines.empty()) return true;
  if (layout.too_wide) {
    assembler_.Warn(first_line, 1,
                    "the table is " + std::to_string(layout.columns) +
                        " columns wide even with its columns one character wide: the "
                        "reader shows " +
                        std::to_string(kWidestShown) + " columns of a line, the margin included");
  }
  if (!StartLine(first_line)) return false;
  for (const DrawnLine& line : layout.lines) {
    if (!Emit(Prefix() + line.bytes, line.source_line, false)) return false;
  }
  EndBlock();
  return true;
}

// The definitions by label, the first of each; a later one of the same label is left out.
void MarkdownReader::IndexFootnotes() {
  note_numbers_.assign(footnotes_.definitions.size(), 0);
  for (size_t i = 0; i < footnotes_.definitions.size(); ++i) {
    const FootnoteDefinition& note = footnotes_.definitions[i];
    if (note_by_label_.emplace(FoldedLabel(note.label), i).second) continue;
    Warn(note.offset, "the footnote [^" + note.label + "] is defined before: this definition is left out");
  }
}

// "[^label]" as "[1]", numbered in the order the notes are first referred to; a note is shown at
// the end of the section that first refers to it. Without any definition, "[^...]" is text.
void MarkdownReader::NumberReferences(std::vector<StyledChar>& chars, std::vector<size_t>& offsets) {
  if (footnotes_.definitions.empty()) return;
  ReplaceReferences(chars, offsets,
                    [this](std::string_view label, size_t offset) { return Reference(label, offset); });
}

std::optional<std::string> MarkdownReader::Reference(std::string_view label, size_t offset) {
  const auto found = note_by_label_.find(FoldedLabel(label));
  if (found == note_by_label_.end()) {
    Warn(offset, "no footnote [^" + std::string(label) + "] is defined: it is shown as it is written");
    return std::nullopt;
  }
  int& number = note_numbers_[found->second];
  if (number == 0) {
    number = ++notes_numbered_;
    pending_notes_.push_back(found->second);
  }
  return "[" + std::to_string(number) + "]";
}

// The notes the section referred to, under a short rule after an empty line, each beside its
// number as an item is beside its bullet; they stand outside whatever quote or list the section
// ended in.
bool MarkdownReader::EndSection() {
  if (pending_notes_.empty()) return true;
  std::vector<Container> containers;
  containers.swap(containers_);
  const size_t nesting = std::exchange(nesting_past_the_deepest_, 0);
  const size_t last_offset = last_offset_;
  const bool ok = Notes();
  containers_.swap(containers);
  nesting_past_the_deepest_ = nesting;
  last_offset_ = last_offset;
  pending_notes_.clear();
  blank_pending_ = true;
  return ok;
}

bool MarkdownReader::Notes() {
  const int first_line = places_.LineOf(footnotes_.definitions[pending_notes_.front()].offset);
  if (assembler_.LineCount() > 0 && !Emit("", first_line, false)) return false;
  if (!Emit(NotesRule(), first_line, false)) return false;
  // A note may refer to notes of its own, which join the list as it is shown.
  for (size_t i = 0; i < pending_notes_.size(); ++i) {
    const size_t index = pending_notes_[i];
    if (!Note(index, note_numbers_[index])) return false;
  }
  return true;
}

bool MarkdownReader::Note(size_t index, int number) {
  const FootnoteDefinition& note = footnotes_.definitions[index];
  blank_pending_ = false;
  last_offset_ = note.offset;
  EnterContainer(Container::Item("[" + std::to_string(number) + "] ", false));
  note_read_ = &note;
  const bool ok = Parse(note.text) && FlushParagraph();
  note_read_ = nullptr;
  if (!ok) return false;
  // A note without text still shows its number.
  if (!containers_.back().marker.empty() && !Emit(Prefix(), places_.LineOf(note.offset), false)) return false;
  LeaveContainer();
  return true;
}

void MarkdownReader::WarnOfUnreferencedNotes() {
  for (size_t i = 0; i < footnotes_.definitions.size(); ++i) {
    const FootnoteDefinition& note = footnotes_.definitions[i];
    if (note_numbers_[i] != 0 || note_by_label_[FoldedLabel(note.label)] != i) continue;
    Warn(note.offset, "the footnote [^" + note.label + "] is never referred to: it is left out");
  }
}

bool MarkdownReader::Fail(Diagnostic error) {
  if (!failed_) result_.error = std::move(error);
  failed_ = true;
  return false;
}

void MarkdownReader::Warn(size_t offset, std::string message) {
  result_.warnings.Add(places_.At(offset, std::move(message)));
}

}  // namespace

ParseResult ReadMarkdown(std::string_view text, const ReadingOptions& options) {
  return MarkdownReader(WithoutByteOrderMark(text), options).Read();
}

}  // namespace quire
