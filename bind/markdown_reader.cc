#include "bind/markdown_reader.h"

#include <md4c.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bind/front_block.h"
#include "book/book_image.h"
#include "text/utf8.h"

namespace quire {
namespace {

constexpr int kScreenWidth = 80;
// However deep quotes and lists nest, their indentation stops here: the lines of a deeply nested
// paragraph would otherwise grow with the nesting, and the book with the square of it.
constexpr int kMostIndent = 40;
// A paragraph is never wrapped narrower than this, however deep it stands or wide the margin is.
constexpr int kNarrowest = 10;
constexpr size_t kDeepestNesting = 64;
// The columns of a line the reader can show: the screen and the 193 it pans.
constexpr int kWidestShown = kScreenWidth + 193;
constexpr int kQuoteIndent = 4;
constexpr uint8_t kLineBreak = 0x0D;    // a hard break inside inline text; never a character
constexpr uint8_t kDoubleRule = 0xCD;   // '═' under the headings that start sections
constexpr uint8_t kRule = 0xC4;         // '─' of a thematic break

// The PC's single frame: corners, tees, the cross and the lines.
struct Frame {
  uint8_t left, middle, right;
};
constexpr Frame kTop = {0xDA, 0xC2, 0xBF};
constexpr Frame kBetween = {0xC3, 0xC5, 0xB4};
constexpr Frame kBottom = {0xC0, 0xC1, 0xD9};
constexpr uint8_t kVertical = 0xB3;

bool IsSpace(const StyledChar& c) { return (c.byte == ' ' || c.byte == '\t') && !(c.style & kNoBreak); }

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

struct Cell {
  std::vector<StyledChar> chars;
  MD_ALIGN align = MD_ALIGN_DEFAULT;
};

struct Table {
  std::vector<std::vector<Cell>> rows;
  std::vector<int> row_lines;  // the source line of each row
  size_t head_rows = 0;
  bool in_head = false;
};

// The entities every HTML writer knows; any other named one stays as it is written, with a
// warning.
std::optional<char32_t> NamedEntity(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [known, c] : kEntities) {
    if (name == known) return c;
  }
  return std::nullopt;
}

// "&#65;", "&#x41;" or "&amp;" as its character; nothing for an unknown name or a bad number.
std::optional<char32_t> EntityChar(std::string_view entity) {
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::nullopt;
  const std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] != '#') return NamedEntity(body);
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  char32_t value = 0;
  for (const char d : digits) {
    const int digit = d >= '0' && d <= '9'          ? d - '0'
                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                    : -1;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  if (value == 0 || value > 0x10FFFF) return 0xFFFD;  // as CommonMark has it; refused as a character
  return value;
}

class MarkdownReader {
 public:
  MarkdownReader(std::string_view text, const ReadingOptions& options)
      : text_(text), options_(options), places_(text), assembler_(result_.warnings, options) {}

  ParseResult Read();

 private:
  // md4c's callbacks, each back to the reader.
  static int EnterBlockOf(MD_BLOCKTYPE type, void* detail, void* self);
  static int LeaveBlockOf(MD_BLOCKTYPE type, void* detail, void* self);
  static int EnterSpanOf(MD_SPANTYPE type, void* detail, void* self);
  static int LeaveSpanOf(MD_SPANTYPE type, void* detail, void* self);
  static int TextOf(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self);
  static int CountLevelOneHeading(MD_BLOCKTYPE type, void* detail, void* count);
  int Parse(const MD_PARSER& parser, void* userdata);

  int EnterBlock(MD_BLOCKTYPE type, void* detail);
  int LeaveBlock(MD_BLOCKTYPE type, void* detail);
  int EnterSpan(MD_SPANTYPE type, void* detail);
  int Text(MD_TEXTTYPE type, std::string_view text);

  void ChooseSectionLevel();
  void EnterContainer(Container container);
  void LeaveContainer();
  void EnterItem();
  bool InTightList() const;
  void EndBlock() { blank_pending_ = !InTightList(); }

  // Inline text.
  bool InFile(const char* text) const;
  size_t OffsetOf(const char* text) const;
  bool AppendText(std::string_view text, size_t offset, uint8_t style);
  std::optional<std::string_view> BytesOf(char32_t c, size_t offset);
  bool AppendChar(char32_t c, size_t offset, uint8_t style);
  bool AppendEntity(std::string_view entity, size_t offset, uint8_t style);
  uint8_t CurrentStyle() const;
  bool AppendLinkAddress(const MD_SPAN_A_DETAIL& link);
  int LeaveSpan(MD_SPANTYPE type, void* detail);
  bool AppendAttribute(const MD_ATTRIBUTE& attribute, std::vector<StyledChar>& out);

  // Blocks into book lines.
  bool FlushParagraph();
  bool EmitWrapped(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets);
  size_t EmptyHeadingOffset() const;
  bool Heading(unsigned level);
  void TakeTitle(const std::vector<StyledChar>& chars, size_t offset);
  bool SectionHeading(std::vector<StyledChar> chars, const std::vector<size_t>& offsets, size_t offset);
  bool HeadingLines(std::vector<StyledChar> chars, const std::vector<size_t>& offsets, uint8_t style,
                    bool ruled);
  bool VerbatimBlock();
  bool ThematicBreak();
  bool DrawTable();
  std::string TableRow(const std::vector<Cell>& row, const std::vector<int>& widths, bool head) const;
  std::string TableRule(const Frame& frame, const std::vector<int>& widths) const;
  bool StartLine(int source_line);
  bool Emit(std::string bytes, int source_line, bool literal);
  std::string Prefix();
  int Indent() const;
  int Width() const;

  bool Fail(Diagnostic error);
  void Warn(size_t offset, std::string message);

  std::string_view text_;
  ReadingOptions options_;
  SourceMap places_;
  ParseResult result_;
  BookAssembler assembler_;
  bool failed_ = false;
  unsigned section_level_ = 1;
  bool level_one_is_title_ = false;
  bool title_from_heading_ = false;

  std::vector<Container> containers_;
  size_t nesting_past_the_deepest_ = 0;
  bool blank_pending_ = false;
  size_t lines_at_section_start_ = 0;

  std::vector<StyledChar> inline_;
  std::vector<size_t> inline_offsets_;
  size_t last_offset_ = 0;
  int em_depth_ = 0;
  int strong_depth_ = 0;
  int code_depth_ = 0;
  std::vector<size_t> link_starts_;  // where each open link's text starts in inline_
  bool image_warning_due_ = false;
  int html_warned_line_ = 0;

  enum class Verbatim { kNone, kCode, kHtml } verbatim_ = Verbatim::kNone;
  std::string verbatim_text_;  // code page 437 bytes, lines ended by '\n'
  std::vector<size_t> verbatim_line_offsets_;
  bool verbatim_place_due_ = false;
  bool in_heading_ = false;
  std::optional<Table> table_;
  std::optional<Cell> cell_;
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
  const std::string_view body = text_.substr(front.body_offset);
  MD_PARSER parser{};
  parser.flags = MD_FLAG_TABLES;
  parser.enter_block = CountLevelOneHeading;
  parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
  parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
  int level_one_headings = 0;
  if (md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, &level_one_headings) != 0) {
    return Fail({0, 0, "the Markdown could not be read (out of memory)"}), result_;
  }
  section_level_ = options_.section_level        ? options_.section_level
                   : book.settings.section_level ? book.settings.section_level
                   : level_one_headings == 1     ? 2
                                                 : 1;
  level_one_is_title_ = section_level_ > 1 && level_one_headings == 1;
  parser.enter_block = EnterBlockOf;
  parser.leave_block = LeaveBlockOf;
  parser.enter_span = EnterSpanOf;
  parser.leave_span = LeaveSpanOf;
  parser.text = TextOf;
  last_offset_ = front.body_offset;
  const int status = md_parse(body.data(), static_cast<MD_SIZE>(body.size()), &parser, this);
  if (failed_) return result_;
  if (status != 0) return Fail({0, 0, "the Markdown could not be read (out of memory)"}), result_;
  if (!FlushParagraph()) return result_;
  if (book.settings.title.empty()) book.settings.title = options_.fallback_title;
  result_.ok = assembler_.TakeBook(result_.book, result_.error);
  return result_;
}

int MarkdownReader::CountLevelOneHeading(MD_BLOCKTYPE type, void* detail, void* count) {
  if (type == MD_BLOCK_H && static_cast<MD_BLOCK_H_DETAIL*>(detail)->level == 1) ++*static_cast<int*>(count);
  return 0;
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
      EnterItem();
      break;
    case MD_BLOCK_H:
      in_heading_ = true;
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      verbatim_ = type == MD_BLOCK_CODE ? Verbatim::kCode : Verbatim::kHtml;
      verbatim_text_.clear();
      verbatim_line_offsets_.clear();
      break;
    case MD_BLOCK_HR:
      if (!ThematicBreak()) return 1;
      break;
    case MD_BLOCK_TABLE:
      table_.emplace();
      break;
    case MD_BLOCK_THEAD:
      table_->in_head = true;
      break;
    case MD_BLOCK_TBODY:
      table_->in_head = false;
      break;
    case MD_BLOCK_TR:
      table_->rows.emplace_back();
      table_->row_lines.push_back(0);
      if (table_->in_head) ++table_->head_rows;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      cell_.emplace();
      cell_->align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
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
      in_heading_ = false;
      ok = Heading(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
      break;
    case MD_BLOCK_CODE:
    case MD_BLOCK_HTML:
      ok = VerbatimBlock();
      verbatim_ = Verbatim::kNone;
      break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
      if (table_->row_lines.back() == 0 && !inline_offsets_.empty()) {
        table_->row_lines.back() = places_.LineOf(inline_offsets_.front());
      }
      cell_->chars = std::move(inline_);
      for (StyledChar& c : cell_->chars) {
        if (c.byte == kLineBreak || c.byte == '\t') c = {' ', c.style};
      }
      inline_.clear();
      inline_offsets_.clear();
      table_->rows.back().push_back(std::move(*cell_));
      cell_.reset();
      break;
    case MD_BLOCK_TABLE:
      ok = DrawTable();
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
  switch (type) {
    case MD_SPAN_EM:
      ++em_depth_;
      break;
    case MD_SPAN_STRONG:
      ++strong_depth_;
      break;
    case MD_SPAN_CODE:
      ++code_depth_;
      break;
    case MD_SPAN_A:
      link_starts_.push_back(inline_.size());
      break;
    case MD_SPAN_IMG:
      // Its place is that of its text, which comes next.
      image_warning_due_ = true;
      break;
    default:
      break;
  }
  return 0;
}

int MarkdownReader::LeaveSpan(MD_SPANTYPE type, void* detail) {
  switch (type) {
    case MD_SPAN_EM:
      --em_depth_;
      break;
    case MD_SPAN_STRONG:
      --strong_depth_;
      break;
    case MD_SPAN_CODE:
      --code_depth_;
      break;
    case MD_SPAN_A:
      if (!AppendLinkAddress(*static_cast<MD_SPAN_A_DETAIL*>(detail))) return 1;
      break;
    case MD_SPAN_IMG:
      if (image_warning_due_)
        Warn(last_offset_, "an image cannot be shown in a book, and this one has no text");
      image_warning_due_ = false;
      break;
    default:
      break;
  }
  return failed_ ? 1 : 0;
}

bool MarkdownReader::InFile(const char* text) const {
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
  return at >= begin && at <= begin + text_.size();
}

size_t MarkdownReader::OffsetOf(const char* text) const {
  if (!InFile(text)) return last_offset_;  // text md4c made itself
  return static_cast<size_t>(reinterpret_cast<std::uintptr_t>(text) -
                             reinterpret_cast<std::uintptr_t>(text_.data()));
}

int MarkdownReader::Text(MD_TEXTTYPE type, std::string_view text) {
  const size_t offset = OffsetOf(text.data());
  last_offset_ = offset;
  if (image_warning_due_) {
    Warn(offset, "an image cannot be shown in a book: its text is shown instead");
    image_warning_due_ = false;
  }
  const uint8_t style = CurrentStyle();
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
      const std::optional<std::string_view> bytes = BytesOf(c.code_point, offset + i);
      ok = bytes.has_value();
      if (ok) verbatim_text_ += *bytes;
      i += c.length - 1;
    }
    return ok ? 0 : 1;
  }
  switch (type) {
    case MD_TEXT_SOFTBR:
      inline_.push_back({' ', style});
      inline_offsets_.push_back(offset);
      break;
    case MD_TEXT_BR:
      inline_.push_back({kLineBreak, 0});
      inline_offsets_.push_back(offset);
      break;
    case MD_TEXT_ENTITY:
      ok = AppendEntity(text, offset, style);
      break;
    case MD_TEXT_HTML: {
      const int line = places_.LineOf(offset);
      if (html_warned_line_ != line) {
        Warn(offset, "raw HTML cannot be shown in a book: it is shown as it is written");
        html_warned_line_ = line;
      }
      ok = AppendText(text, offset, style);
      break;
    }
    default:
      ok = AppendText(text, offset, style);
      break;
  }
  return ok ? 0 : 1;
}

uint8_t MarkdownReader::CurrentStyle() const {
  uint8_t style = 0;
  if (em_depth_ > 0) style |= kItalic;
  if (strong_depth_ > 0 || in_heading_) style |= kBold;
  if (code_depth_ > 0) style = kNoBreak;  // code as it stands, emphasis and all
  return style;
}

bool MarkdownReader::AppendText(std::string_view text, size_t offset, uint8_t style) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text.substr(i));
    if (c.status != Utf8Char::kChar) return Fail(places_.At(offset + i, "invalid UTF-8"));
    if (!AppendChar(c.code_point, offset + i, style)) return false;
    i += c.length;
  }
  return true;
}

// The bytes of a character, its nearest form where code page 437 lacks it; its place in the
// file is worked out only when the warning or the fault needs it.
std::optional<std::string_view> MarkdownReader::BytesOf(char32_t c, size_t offset) {
  const auto place = [&] {
    const Diagnostic at = places_.At(offset, "");
    return SourcePlace{at.line, at.column};
  };
  Diagnostic error;
  const std::optional<std::string_view> bytes = assembler_.Bytes(c, place, error);
  if (!bytes) Fail(std::move(error));
  return bytes;
}

bool MarkdownReader::AppendChar(char32_t c, size_t offset, uint8_t style) {
  const std::optional<std::string_view> bytes = BytesOf(c, offset);
  if (!bytes) return false;
  for (const char b : *bytes) {
    // A tab between words is a blank like any other; in code it stands.
    const bool blank = b == '\t' && !(style & kNoBreak);
    inline_.push_back({blank ? uint8_t{' '} : static_cast<uint8_t>(b), style});
    inline_offsets_.push_back(offset);
  }
  return true;
}

bool MarkdownReader::AppendEntity(std::string_view entity, size_t offset, uint8_t style) {
  if (const auto c = EntityChar(entity)) return AppendChar(*c, offset, style);
  Warn(offset, "unknown entity " + std::string(entity) + ": it is shown as it is written");
  return AppendText(entity, offset, style);
}

bool MarkdownReader::AppendAttribute(const MD_ATTRIBUTE& attribute, std::vector<StyledChar>& out) {
  std::vector<StyledChar> kept;
  inline_.swap(kept);
  const size_t offsets_before = inline_offsets_.size();
  bool ok = true;
  for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size && ok; ++i) {
    const std::string_view part(attribute.text + attribute.substr_offsets[i],
                                attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
    const size_t offset = OffsetOf(part.data());
    ok = attribute.substr_types[i] == MD_TEXT_ENTITY ? AppendEntity(part, offset, kNoBreak)
                                                     : AppendText(part, offset, kNoBreak);
  }
  inline_.swap(kept);
  inline_offsets_.resize(offsets_before);
  out = std::move(kept);
  return ok;
}

// A link shows its text, and then its address where that is not the same.
bool MarkdownReader::AppendLinkAddress(const MD_SPAN_A_DETAIL& link) {
  const size_t start = link_starts_.back();
  link_starts_.pop_back();
  std::vector<StyledChar> address;
  if (!AppendAttribute(link.href, address)) return false;
  std::string shown;
  for (size_t i = start; i < inline_.size(); ++i) shown += static_cast<char>(inline_[i].byte);
  std::string written;
  for (const StyledChar& c : address) written += static_cast<char>(c.byte);
  if (written.empty() || written == shown || written == "mailto:" + shown) return true;
  const size_t offset = inline_offsets_.empty() ? last_offset_ : inline_offsets_.back();
  inline_.push_back({' ', 0});
  inline_.push_back({'(', kNoBreak});
  inline_.insert(inline_.end(), address.begin(), address.end());
  inline_.push_back({')', kNoBreak});
  inline_offsets_.resize(inline_.size(), offset);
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

void MarkdownReader::EnterItem() {
  if (containers_.empty() || containers_.back().kind != Container::kList || nesting_past_the_deepest_ > 0) {
    EnterContainer(Container::Item("- ", false));
    return;
  }
  Container& list = containers_.back();
  std::string marker = list.ordered ? std::to_string(list.next_number++) + list.delimiter + " " : "- ";
  EnterContainer(Container::Item(std::move(marker), list.tight));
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

// The screen less the margin.
int MarkdownReader::Width() const { return std::max(kScreenWidth - assembler_.book().settings.margin, 1); }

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

bool MarkdownReader::FlushParagraph() {
  if (inline_.empty() || failed_) return !failed_;
  std::vector<StyledChar> chars;
  std::vector<size_t> offsets;
  chars.swap(inline_);
  offsets.swap(inline_offsets_);
  return EmitWrapped(chars, offsets);
}

// Inline text broken into words at its blanks and filled into lines of the width left beside the
// indentation. A line other than the first never starts with what the reader would take for a
// screen-only mark or a program marker: such a word keeps the word before it for company.
bool MarkdownReader::EmitWrapped(const std::vector<StyledChar>& chars, const std::vector<size_t>& offsets) {
  struct Word {
    size_t begin, end;   // in chars
    bool breaks_before;  // a hard break comes before it
  };
  std::vector<Word> words;
  bool hard_break = false;
  for (size_t i = 0; i < chars.size();) {
    if (chars[i].byte == kLineBreak) {
      hard_break = true;
      ++i;
      continue;
    }
    if (IsSpace(chars[i])) {
      ++i;
      continue;
    }
    const size_t begin = i;
    while (i < chars.size() && !IsSpace(chars[i]) && chars[i].byte != kLineBreak) ++i;
    words.push_back({begin, i, hard_break});
    hard_break = false;
  }
  if (words.empty()) return true;
  const int room = std::max(Width() - Indent(), kNarrowest);
  const auto width_of = [&](const Word& w) {
    int width = 0;
    for (size_t i = w.begin; i < w.end; ++i) width += chars[i].byte == '\t' ? 8 : 1;
    return width;
  };
  const auto looks_like_prefix = [&](const Word& w) {
    std::string start;
    for (size_t i = w.begin; i < w.end && start.size() < 3; ++i) start += static_cast<char>(chars[i].byte);
    return start.starts_with("[X") || start.starts_with("-C-");
  };
  std::vector<std::vector<size_t>> lines;  // word indices of each line
  int used = 0;
  for (size_t w = 0; w < words.size(); ++w) {
    const int width = width_of(words[w]);
    const bool fits = !lines.empty() && !words[w].breaks_before && used + 1 + width <= room;
    if (fits) {
      lines.back().push_back(w);
      used += 1 + width;
      continue;
    }
    lines.push_back({w});
    used = width;
  }
  for (size_t l = 1; l < lines.size(); ++l) {
    if (Indent() > 0 || !looks_like_prefix(words[lines[l].front()])) continue;
    if (lines[l - 1].size() > 1) {
      lines[l].insert(lines[l].begin(), lines[l - 1].back());
      lines[l - 1].pop_back();
    } else {
      lines[l - 1].insert(lines[l - 1].end(), lines[l].begin(), lines[l].begin() + 1);
      lines[l].erase(lines[l].begin());
      if (lines[l].empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(l--));
    }
  }
  if (!StartLine(places_.LineOf(offsets[words.front().begin]))) return false;
  for (const std::vector<size_t>& line : lines) {
    std::vector<StyledChar> shown;
    for (const size_t w : line) {
      if (!shown.empty()) {
        // The blank between two words keeps the emphasis they share.
        const uint8_t between = chars[words[w].begin].style & shown.back().style;
        shown.push_back({' ', between});
      }
      shown.insert(shown.end(), chars.begin() + static_cast<std::ptrdiff_t>(words[w].begin),
                   chars.begin() + static_cast<std::ptrdiff_t>(words[w].end));
    }
    const int source_line = places_.LineOf(offsets[words[line.front()].begin]);
    if (!Emit(Prefix() + StyledBytes(shown), source_line, false)) return false;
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

bool MarkdownReader::Heading(unsigned level) {
  std::vector<StyledChar> chars;
  std::vector<size_t> offsets;
  chars.swap(inline_);
  offsets.swap(inline_offsets_);
  for (StyledChar& c : chars) {
    if (c.byte == kLineBreak) c.byte = ' ';
  }
  const size_t offset = offsets.empty() ? EmptyHeadingOffset() : offsets.front();
  const bool is_title = level == 1 && level_one_is_title_;
  if (is_title && title_from_heading_) TakeTitle(chars, offset);
  if (level == section_level_ && !is_title) return SectionHeading(std::move(chars), offsets, offset);
  // Headings above the section level look like those that start sections; those below are
  // underlined, as a book source writes its lesser headings.
  const bool above = level <= section_level_;
  return HeadingLines(std::move(chars), offsets, above ? kBold : kUnderline, above);
}

void MarkdownReader::TakeTitle(const std::vector<StyledChar>& chars, size_t offset) {
  std::string title;
  for (const StyledChar& c : chars) title += static_cast<char>(c.byte);
  if (title.size() > static_cast<size_t>(kTitleCapacity)) {
    Warn(offset, "the title is " + std::to_string(title.size()) +
                     " characters long: the title bar shows its first " + std::to_string(kTitleCapacity));
    title.resize(kTitleCapacity);
    while (!title.empty() && title.back() == ' ') title.pop_back();
  }
  assembler_.book().settings.title = title;
}

bool MarkdownReader::SectionHeading(std::vector<StyledChar> chars, const std::vector<size_t>& offsets,
                                    size_t offset) {
  std::string title;
  for (const StyledChar& c : chars) title += static_cast<char>(c.byte);
  const Diagnostic place = places_.At(offset, "");
  if (title.empty()) return Fail({place.line, place.column, "a heading that starts a section needs a title"});
  if (title.size() > static_cast<size_t>(kMenuTitleCapacity)) {
    Warn(offset, "the heading is " + std::to_string(title.size()) +
                     " characters long: the section menu shows " + "its first " +
                     std::to_string(kMenuTitleCapacity));
    title.resize(kMenuTitleCapacity);
    while (!title.empty() && title.back() == ' ') title.pop_back();
  }
  Diagnostic error;
  if (!assembler_.StartSection(std::move(title), place.line, place.column, error)) return Fail(error);
  blank_pending_ = false;
  lines_at_section_start_ = assembler_.LineCount();
  return HeadingLines(std::move(chars), offsets, kBold, true);
}

// A heading as lines of its own, set apart from what follows, with a rule of '═' under those of
// the section level and above.
bool MarkdownReader::HeadingLines(std::vector<StyledChar> chars, const std::vector<size_t>& offsets,
                                  uint8_t style, bool ruled) {
  if (chars.empty()) return true;
  for (StyledChar& c : chars) c.style = static_cast<uint8_t>((c.style & ~(kBold | kUnderline)) | style);
  if (!EmitWrapped(chars, offsets)) return false;
  if (ruled) {
    const int length = std::min(static_cast<int>(chars.size()), std::max(Width() - Indent(), kNarrowest));
    const std::string rule(static_cast<size_t>(length), static_cast<char>(kDoubleRule));
    if (!Emit(Prefix() + rule, places_.LineOf(offsets.front()), false)) return false;
  }
  EndBlock();
  return true;
}

// A code block or a block of raw HTML: its lines as they stand, tabs and all.
bool MarkdownReader::VerbatimBlock() {
  if (verbatim_text_.empty()) return true;
  if (verbatim_text_.back() != '\n') verbatim_text_ += '\n';
  size_t line_index = 0;
  size_t from = 0;
  for (size_t end = verbatim_text_.find('\n'); end != std::string::npos;
       end = verbatim_text_.find('\n', from)) {
    const std::string line = verbatim_text_.substr(from, end - from);
    from = end + 1;
    const size_t offset =
        line_index < verbatim_line_offsets_.size() ? verbatim_line_offsets_[line_index] : last_offset_;
    ++line_index;
    const int source_line = places_.LineOf(offset);
    if (line_index == 1 && !StartLine(source_line)) return false;
    const std::string prefix = Prefix();
    if (!Emit(line.empty() ? std::string() : prefix + line, source_line, true)) return false;
  }
  EndBlock();
  return true;
}

bool MarkdownReader::ThematicBreak() {
  const int source_line = places_.LineOf(last_offset_);
  if (!StartLine(source_line)) return false;
  const int length = std::max(Width() - Indent(), kNarrowest);
  if (!Emit(Prefix() + std::string(static_cast<size_t>(length), static_cast<char>(kRule)), source_line,
            false)) {
    return false;
  }
  EndBlock();
  return true;
}

std::string MarkdownReader::TableRule(const Frame& frame, const std::vector<int>& widths) const {
  std::string rule(1, static_cast<char>(frame.left));
  for (size_t c = 0; c < widths.size(); ++c) {
    rule.append(static_cast<size_t>(widths[c] + 2), static_cast<char>(kRule));
    rule += static_cast<char>(c + 1 < widths.size() ? frame.middle : frame.right);
  }
  return rule;
}

std::string MarkdownReader::TableRow(const std::vector<Cell>& row, const std::vector<int>& widths,
                                     bool head) const {
  std::vector<StyledChar> chars{{kVertical, 0}};
  for (size_t c = 0; c < widths.size(); ++c) {
    static const Cell kEmpty;
    const Cell& cell = c < row.size() ? row[c] : kEmpty;
    const int room = widths[c] - static_cast<int>(cell.chars.size());
    const int before = cell.align == MD_ALIGN_RIGHT ? room : cell.align == MD_ALIGN_CENTER ? room / 2 : 0;
    chars.insert(chars.end(), static_cast<size_t>(before + 1), {' ', 0});
    for (StyledChar ch : cell.chars) {
      if (head) ch.style |= kBold;
      chars.push_back(ch);
    }
    chars.insert(chars.end(), static_cast<size_t>(room - before + 1), {' ', 0});
    chars.push_back({kVertical, 0});
  }
  return StyledBytes(chars);
}

// A table in the PC's frame characters, each column as wide as its widest cell.
bool MarkdownReader::DrawTable() {
  const Table& table = *table_;
  if (table.rows.empty()) return true;
  size_t columns = 0;
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  std::vector<int> widths(columns, 1);
  for (const auto& row : table.rows) {
    for (size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], static_cast<int>(row[c].chars.size()));
  }
  int total = 1;
  for (const int width : widths) total += width + 3;
  const int first_line = table.row_lines.front() ? table.row_lines.front() : places_.LineOf(last_offset_);
  const int shown = kWidestShown - assembler_.book().settings.margin - Indent();
  if (total > shown) {
    return Fail({first_line, 1,
                 "the table is " + std::to_string(total) + " columns wide: the reader shows at most " +
                     std::to_string(kWidestShown) + " columns of a line, the margin included"});
  }
  if (!StartLine(first_line)) return false;
  if (!Emit(Prefix() + TableRule(kTop, widths), first_line, false)) return false;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const int line = table.row_lines[r] ? table.row_lines[r] : first_line;
    if (!Emit(Prefix() + TableRow(table.rows[r], widths, r < table.head_rows), line, false)) return false;
    if (r + 1 == table.head_rows && r + 1 < table.rows.size() &&
        !Emit(Prefix() + TableRule(kBetween, widths), line, false)) {
      return false;
    }
  }
  const int last_line = table.row_lines.back() ? table.row_lines.back() : first_line;
  if (!Emit(Prefix() + TableRule(kBottom, widths), last_line, false)) return false;
  EndBlock();
  return true;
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
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return MarkdownReader(text, options).Read();
}

}  // namespace quire
