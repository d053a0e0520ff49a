#include "bind/man_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bind/header_directives.h"
#include "book/book_image.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace quire {
namespace {

constexpr char32_t kBackspace = 0x08;
constexpr char32_t kEscape = 0x1B;

// Characters as the bytes of a header field, in their nearest forms where code page 437 lacks
// them, leaving out control characters: such fields are for show only, and the warnings are the
// text's.
std::string FieldBytes(std::u32string_view chars, size_t capacity) {
  std::string bytes;
  for (const char32_t c : chars) {
    if (c >= 0x20) bytes += FormOf(c).bytes;
  }
  bytes.resize(std::min(bytes.size(), capacity));
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

struct ManChar {
  char32_t c;
  uint8_t style;
  int column;  // in the source line, for faults
};

// One line of formatter output as characters with their emphasis: "X\bX" is a bold X, "_\bX" an
// underlined one (either way round), "_\bX\bX" both; any other overstrike shows its last
// character. SGR escapes (ESC [ ... m) set bold, italic and underline as a terminal would; other
// escape sequences are passed over.
class ManLine {
 public:
  explicit ManLine(std::u32string_view chars) : chars_(chars) {}

  std::vector<ManChar> Read() {
    out_.reserve(chars_.size());
    while (i_ < chars_.size()) {
      if (chars_[i_] == kEscape && i_ + 1 < chars_.size() && chars_[i_ + 1] == '[') {
        Escape();
      } else if (chars_[i_] == kBackspace) {
        ++i_;  // a backspace with nothing to strike over
      } else {
        Overstrike();
      }
    }
    return std::move(out_);
  }

 private:
  void Overstrike() {
    const size_t start = i_;
    // Most characters of a page are struck over by nothing: they go straight out.
    if (i_ + 2 >= chars_.size() || chars_[i_ + 1] != kBackspace) {
      out_.push_back({chars_[i_++], sgr_, static_cast<int>(start) + 1});
      return;
    }
    std::u32string struck{chars_[i_++]};
    while (i_ + 1 < chars_.size() && chars_[i_] == kBackspace) {
      struck += chars_[i_ + 1];
      i_ += 2;
    }
    uint8_t style = sgr_;
    char32_t shown = struck.back();
    const auto other = std::find_if(struck.begin(), struck.end(), [](char32_t c) { return c != '_'; });
    if (struck.size() > 1) {
      if (other != struck.end() && std::count(struck.begin(), struck.end(), U'_') > 0) {
        style |= kUnderline;
        shown = *other;
        if (std::count(struck.begin(), struck.end(), *other) > 1) style |= kBold;
      } else if (std::all_of(struck.begin(), struck.end(), [&](char32_t c) { return c == struck[0]; })) {
        style |= kBold;
      }
    }
    out_.push_back({shown, style, static_cast<int>(start) + 1});
  }

  void Escape() {
    size_t end = i_ + 2;
    while (end < chars_.size() && (chars_[end] < 0x40 || chars_[end] > 0x7E)) ++end;
    if (end < chars_.size() && chars_[end] == 'm') Sgr(chars_.substr(i_ + 2, end - i_ - 2));
    i_ = std::min(end + 1, chars_.size());
  }

  void Sgr(std::u32string_view parameters) {
    size_t from = 0;
    while (true) {
      const size_t semicolon = parameters.find(';', from);
      const std::u32string_view p = parameters.substr(from, semicolon - from);
      if (p.empty() || p == U"0") sgr_ = 0;
      if (p == U"1") sgr_ |= kBold;
      if (p == U"3") sgr_ |= kItalic;
      if (p == U"4") sgr_ |= kUnderline;
      if (p == U"22") sgr_ &= static_cast<uint8_t>(~kBold);
      if (p == U"23") sgr_ &= static_cast<uint8_t>(~kItalic);
      if (p == U"24") sgr_ &= static_cast<uint8_t>(~kUnderline);
      if (semicolon == std::u32string_view::npos) return;
      from = semicolon + 1;
    }
  }

  std::u32string_view chars_;
  size_t i_ = 0;
  uint8_t sgr_ = 0;
  std::vector<ManChar> out_;
};

struct PageLine {
  std::vector<ManChar> chars;
  std::u32string plain;  // the characters without their emphasis
  int source_line = 0;
};

bool IsBlank(const PageLine& line) { return line.plain.find_first_not_of(U" \t") == std::u32string::npos; }

std::u32string Trimmed(std::u32string_view s) {
  const size_t first = s.find_first_not_of(U" \t");
  if (first == std::u32string_view::npos) return {};
  return std::u32string(s.substr(first, s.find_last_not_of(U" \t") + 1 - first));
}

std::u32string FirstWord(std::u32string_view s) {
  const std::u32string trimmed = Trimmed(s);
  return trimmed.substr(0, trimmed.find_first_of(U" \t"));
}

std::u32string LastWord(std::u32string_view s) {
  const std::u32string trimmed = Trimmed(s);
  const size_t blank = trimmed.find_last_of(U" \t");
  return blank == std::u32string::npos ? trimmed : trimmed.substr(blank + 1);
}

class ManReader {
 public:
  ManReader(std::string_view text, const ReadingOptions& options)
      : text_(text), options_(options), assembler_(result_.warnings, options) {}

  ParseResult Read();

 private:
  void SplitLines();
  void DropHeaderAndFooter();
  bool Emit();
  bool StoredBytes(const PageLine& line, std::string& bytes);
  bool StartSection(const PageLine& line);

  std::string_view text_;
  ReadingOptions options_;
  ParseResult result_;
  BookAssembler assembler_;
  std::vector<PageLine> lines_;
  std::u32string page_name_;  // "LS(1)", from the header
};

ParseResult ManReader::Read() {
  SourceMap places(text_);
  if (const auto fault = CheckText(text_, places)) {
    result_.error = *fault;
    return result_;
  }
  SplitLines();
  DropHeaderAndFooter();
  if (!Emit()) return result_;
  result_.ok = assembler_.TakeBook(result_.book, result_.error);
  return result_;
}

void ManReader::SplitLines() {
  int line = 0;
  for (const std::u32string& chars : SourceLines(text_)) {
    PageLine page_line{ManLine(chars).Read(), {}, ++line};
    page_line.plain.reserve(page_line.chars.size());
    for (const ManChar& c : page_line.chars) page_line.plain += c.c;
    lines_.push_back(std::move(page_line));
  }
}

// The formatter's header ("LS(1)   User Commands   LS(1)") starts and ends with the page's name,
// and its footer ends with it. Lines that are neither are left alone, so text that is no man page
// loses nothing.
bool IsHeader(const PageLine& line) {
  const std::u32string name = FirstWord(line.plain);
  return name.find('(') != std::u32string::npos && name.back() == ')' && LastWord(line.plain) == name &&
         Trimmed(line.plain) != name;
}

void ManReader::DropHeaderAndFooter() {
  const auto first = std::find_if_not(lines_.begin(), lines_.end(), IsBlank);
  if (first == lines_.end() || !IsHeader(*first)) return;
  const std::u32string header = first->plain;
  const std::u32string name = FirstWord(header);
  page_name_ = name;
  const auto last = std::find_if_not(lines_.rbegin(), lines_.rend(), IsBlank);
  const std::u32string footer = LastWord(last->plain) == name && last->plain != header ? last->plain : U"";
  std::erase_if(
      lines_, [&](const PageLine& l) { return l.plain == header || (!footer.empty() && l.plain == footer); });
}

bool ManReader::Emit() {
  BookSettings& settings = assembler_.book().settings;
  const std::string name = Utf8(page_name_);
  settings.title =
      !name.empty() && name.size() <= static_cast<size_t>(kTitleCapacity) ? name : options_.fallback_title;
  bool blank_pending = false;
  bool in_name_section = false;
  for (const PageLine& line : lines_) {
    // Blank lines between paragraphs stay; runs of them (where sheets met) become one, and none
    // starts or ends the book or a section.
    if (IsBlank(line)) {
      blank_pending = assembler_.LineCount() > 0;
      continue;
    }
    const bool heading = line.plain[0] != ' ' && line.plain[0] != '\t';
    if (heading) {
      blank_pending = false;
      if (!StartSection(line)) return false;
      in_name_section = Trimmed(line.plain) == U"NAME";
    } else if (in_name_section && settings.headings.empty()) {
      // The page's one-line description, for the section menu.
      settings.headings.push_back(FieldBytes(Trimmed(line.plain), kHeadingCapacity));
    }
    Diagnostic& error = result_.error;
    if (blank_pending && !assembler_.AddLine("", line.source_line - 1, false, error)) return false;
    blank_pending = false;
    std::string bytes;
    if (!StoredBytes(line, bytes) || !assembler_.AddLine(std::move(bytes), line.source_line, true, error)) {
      return false;
    }
  }
  return true;
}

bool ManReader::StoredBytes(const PageLine& line, std::string& bytes) {
  std::vector<StyledChar> styled;
  styled.reserve(line.chars.size());
  for (const ManChar& c : line.chars) {
    const auto shown = assembler_.Bytes(c.c, line.source_line, c.column, result_.error);
    if (!shown) return false;
    for (const char byte : *shown) styled.push_back({static_cast<uint8_t>(byte), c.style});
  }
  bytes = StyledBytes(styled);
  return true;
}

bool ManReader::StartSection(const PageLine& line) {
  return assembler_.StartSection(FieldBytes(Trimmed(line.plain), kMenuTitleCapacity), line.source_line, 1,
                                 result_.error);
}

// An overstrike: a backspace between two characters of one line.
bool HoldsAnOverstrike(std::string_view text) {
  for (size_t at = text.find('\b'); at != std::string_view::npos; at = text.find('\b', at + 1)) {
    if (at > 0 && at + 1 < text.size() && text[at - 1] != '\n' && text[at + 1] != '\n') return true;
  }
  return false;
}

// An SGR escape: ESC [, parameters of digits and semicolons, m.
bool HoldsAnSgrEscape(std::string_view text) {
  for (size_t at = text.find("\x1B["); at != std::string_view::npos; at = text.find("\x1B[", at + 1)) {
    const size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end != std::string_view::npos && text[end] == 'm') return true;
  }
  return false;
}

// The first line of the text with more than blanks in it, as a page line; nothing when there is
// none or when it is not UTF-8.
std::optional<PageLine> FirstLineWithText(std::string_view text) {
  text = WithoutByteOrderMark(text);
  while (!text.empty()) {
    std::u32string chars;
    size_t bad = 0;
    if (!DecodeUtf8(TakeLine(text), chars, bad)) return std::nullopt;
    PageLine line{ManLine(chars).Read(), {}, 0};
    for (const ManChar& c : line.chars) line.plain += c.c;
    if (!IsBlank(line)) return line;
  }
  return std::nullopt;
}

}  // namespace

ParseResult ReadManPage(std::string_view text, const ReadingOptions& options) {
  return ManReader(text, options).Read();
}

bool LooksLikeManPage(std::string_view text) {
  if (!HoldsAnOverstrike(text) && !HoldsAnSgrEscape(text)) return false;
  const std::optional<PageLine> first = FirstLineWithText(text);
  return first && IsHeader(*first);
}

}  // namespace quire
