/*
 * Turns a book image into source text and then proves the text by binding it again. Writer puts
 * the header fields out as directives, then walks the lines in order, setting a section directive
 * in front of the line where a section starts. WriteSource parses and compiles that text and
 * compares the new image with the given one, first byte by byte, then by what a reader would see.
 * What the writer could not express is kept as a problem and told when the two books read
 * differently. The spelling of bytes here has to mirror what bind/text_line.cc accepts, or the
 * second binding fails.
 */
#include "bind/source_writer.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/source_parser.h"
#include "bind/text_line.h"
#include "book/book.h"
#include "book/line_decoder.h"
#include "book/phrase_table.h"
#include "text/cp437.h"
#include "text/strings.h"
#include "text/utf8.h"

namespace quire {
namespace {

// As a line's first byte this opens a line of numeric codes, as kEsc opens a stored screen image.
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kNoBreakSpace = 0xFF;

// Two digits every time, the form HexEscape takes: 1Bh becomes "{x1B}".
std::string Hex(uint8_t b) { return "{x" + HexByte(b) + "}"; }

// The character a byte is written as, where reading it back gives that byte.
std::optional<std::string> GlyphOf(uint8_t b) {
  // FFh goes out as U+00A0 directly, without the round trip below.
  if (b == kNoBreakSpace) return std::string("\u00A0");
  const std::string glyph(Cp437Glyph(b));
  const Utf8Char c = DecodeUtf8Char(glyph);
  // A glyph that decodes to another byte would change the book without notice, so such a byte has
  // no glyph here and the callers must write it another way or give up.
  if (c.status != Utf8Char::kChar || Cp437FromCodePoint(c.code_point) != b) return std::nullopt;
  return glyph;
}

// The same pairs as kTags in bind/text_line.cc, read the other way round. A code changed in one
// table must be changed in the other. Note that bold is 06h on and 05h off, against the rising
// order of the rest.
std::optional<std::string_view> TagOf(uint8_t b) {
  switch (b) {
    case 0x03:
      return "{u}";
    case 0x04:
      return "{/u}";
    case 0x06:
      return "{b}";
    case 0x05:
      return "{/b}";
    case 0x10:
      return "{i}";
    case 0x11:
      return "{/i}";
    default:
      return std::nullopt;
  }
}

// A text line whose characters and markup stand for `content`, byte for byte. In a plain line
// the emphasis codes are written as markup and a tab as a tab; in a stored screen image or a line
// of numeric codes, where they are cells, every control byte is written as {xHH}.
std::string TextLineFor(std::string_view content, bool ends_the_header) {
  // "{}" converts to no bytes at all, yet keeps the line from being skipped as a blank one in the
  // header. After the header a plain empty line does the same.
  if (content.empty()) return ends_the_header ? "{}" : "";
  const auto first = static_cast<uint8_t>(content[0]);
  const bool cells = first == kEsc || first == kNul;
  // The loop below writes the content's own "@" as well, so "@x" goes out as "@@x", which
  // Converter::Line turns back into "@x". A single "@" would make the line look like a directive.
  std::string out = first == '@' ? "@" : "";
  for (const char ch : content) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == '{' || b == '}') {
      // Doubled braces are the literal ones: "{b}" in the book is written "{{b}}", where "{b}"
      // would switch bold on.
      out.append(2, ch);
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else if (!cells && b == kTab) {
      out += '\t';
    } else if (const auto tag = TagOf(b); tag && !cells) {
      out += *tag;
    } else if (const auto glyph = GlyphOf(b); glyph && b >= 0x7F) {
      // Bytes below 20h are kept from this branch even if they have a glyph, because Converter
      // refuses a glyph that lands on a code with a meaning. In a cell line, 03h therefore passes
      // the tag test and this one and ends as {x03}.
      out += *glyph;
    } else {
      out += Hex(b);
    }
  }
  return out;
}

// A directive's value, which has no markup: nothing where the bytes cannot be written so (a 00h
// byte, a blank at either end, which the reading of a directive drops).
std::optional<std::string> ValueFor(std::string_view bytes) {
  // An empty value is fine and gives an empty string. One blank at either end is enough to refuse
  // the whole value.
  if (!bytes.empty() && (bytes.front() == ' ' || bytes.back() == ' ')) return std::nullopt;
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 0x20 && b < 0x7F) {
      // Braces and "@" go out undoubled, since Converter::Value takes them as ordinary characters.
      out += ch;
      continue;
    }
    // Without markup, a control byte can be written only as its glyph. Converter::Value accepts
    // that, as it does not ask for a byte's special meaning.
    const auto glyph = GlyphOf(b);
    if (!glyph || b == kNul) return std::nullopt;
    out += *glyph;
  }
  return out;
}

// The bytes a line stands for, as its source writes them: a packed line's phrases spelt out and
// its mark left off.
std::string ContentOf(const Book& book, uint16_t line) {
  const LineBytes bytes = book.Line(line);
  std::string content;
  // Only the carriage return ends this loop, so the bytes of a line must contain one. It is not
  // part of the content.
  for (size_t i = 0; bytes[i] != kCarriageReturn; ++i) content += static_cast<char>(bytes[i]);
  if (book.image().PackedTextFlag() == 0 || content.empty()) return content;
  const auto first = static_cast<uint8_t>(content[0]);
  // The mark says that the rest stands as it is, so its bytes are not looked up as phrases even
  // where they have phrase codes.
  if (first == kPackedLineMark) return content.substr(1);
  // In these two forms the bytes are cells or numbers, and expanding one that happens to equal a
  // phrase code would ruin the line.
  if (first == kEsc || first == kNul) return content;
  std::string unpacked;
  for (const char ch : content) {
    const auto b = static_cast<uint8_t>(ch);
    unpacked += IsPhraseCode(b) ? std::string(PhraseFor(b)) : std::string(1, ch);
  }
  return unpacked;
}

// Values above 3 are written as "none", the same rule as normal_output in HowTheyReadOtherwise.
// The two must change together, or a book that reads the same would be reported as different.
std::string OutputWord(uint8_t options) {
  constexpr std::string_view kWords[] = {"none", "print", "file", "both"};
  return std::string(kWords[options <= 3 ? options : 0]);
}

// Serves one image and one call of Write: out_ starts afresh there, but problem_ is not cleared.
class Writer {
 public:
  explicit Writer(const BookImage& image) : image_(image), book_(image_) {}

  std::string Write(std::string_view origin);
  const std::string& problem() const { return problem_; }

 private:
  void Directive(std::string_view name, std::string_view value_bytes, std::string_view what);
  void Header();
  void Body();

  // Declared before book_, which is constructed from it. Members are initialised in the order of
  // declaration, so swapping the two would build the book on an image that does not exist yet.
  BookImage image_;
  Book book_;
  std::string out_;
  std::string problem_;  // the first thing a source cannot say
};

// The header has to come before the body, since the first section or text line closes it. `origin`
// is put in as it stands and must fit on the one comment line.
std::string Writer::Write(std::string_view origin) {
  out_ = "@# Written by quire-bind from the book that " + std::string(origin) + " holds.\n";
  Header();
  // Still in the header, where an empty source line is skipped, so this adds no line to the book.
  out_ += '\n';
  Body();
  return out_;
}

// A value that cannot be written leaves the bare directive and the writing goes on. The source
// stays complete in outline, and the first such problem is kept for the message.
void Writer::Directive(std::string_view name, std::string_view value_bytes, std::string_view what) {
  const std::optional<std::string> value = ValueFor(value_bytes);
  if (!value && problem_.empty()) {
    problem_ = std::string(what) + " cannot be written in a source (it has a blank at an end or a byte 00h)";
  }
  out_ += "@" + std::string(name) + (value && !value->empty() ? " " + *value : "") + "\n";
}

void Writer::Header() {
  // An empty title gets no directive, whereas empty heading and information lines do, so that
  // their counts come back unchanged.
  if (!image_.BookTitle().empty()) Directive("title", image_.BookTitle(), "the title");
  for (int i = 1; i <= image_.HeadingCount(); ++i)
    Directive("heading", image_.HeadingLine(i), "a heading line");
  for (int i = 1; i <= image_.InfoLineCount(); ++i)
    Directive("info", image_.InfoLine(i), "an information line");
  out_ += "@scheme " + std::to_string(image_.SchemeNumber()) + "\n";
  out_ += "@margin " + std::to_string(image_.MarginWidth()) + "\n";
  // A style outside 1 to 3 is written as 1, matching normal_style in HowTheyReadOtherwise. The
  // bytes then differ, but the book counts as the same.
  const uint8_t style = image_.MenuStyle();
  out_ += "@menu-style " + std::to_string(style >= 1 && style <= 3 ? style : 1) + "\n";
  out_ += "@output " + OutputWord(image_.OutputOptions()) + "\n";
  out_ += std::string("@packed ") + (image_.PackedTextFlag() != 0 ? "yes" : "no") + "\n";
}

void Writer::Body() {
  int section = 1;
  for (uint16_t line = 1; line <= image_.LineCount(); ++line) {
    // `section` is the next one due and moves on by one when its first line is reached, so this
    // relies on starts that rise from section to section.
    const bool starts_section = section <= image_.SectionCount() && image_.SectionStart(section) == line;
    if (starts_section) {
      const std::string title = image_.MenuTitle(section++);
      // Noted before Directive is called, and Directive keeps an earlier problem. The empty title
      // itself raises none there and gives a bare "@section".
      if (title.empty() && problem_.empty())
        problem_ = "a section without a menu title cannot be written in a source";
      Directive("section", title, "a menu title");
    }
    out_ += TextLineFor(ContentOf(book_, line), line == 1 && !starts_section) + "\n";
  }
}

// Which part of an image a byte belongs to, for saying where two images differ.
std::string PlaceOf(size_t offset) {
  if (offset >= kHeaderSize) {
    // Chunks are counted from 1 and offsets from 0: the byte at kHeaderSize + kChunkSize + 5 is
    // offset 5 of text chunk 2.
    const size_t chunk = (offset - kHeaderSize) / kChunkSize + 1;
    return "offset " + std::to_string((offset - kHeaderSize) % kChunkSize) + " of text chunk " +
           std::to_string(chunk);
  }
  // Each entry pairs a field's name with the offset just past it, which is where the next field
  // starts: the margin ends at kSchemeNumber. The loop takes the first end above the offset, so
  // the entries must stay in rising order.
  static constexpr std::pair<size_t, std::string_view> kFields[] = {
      {header::kMarginWidth, "the header's first, unused byte"},
      {header::kSchemeNumber, "the margin"},
      {header::kBookTitle, "the colour scheme"},
      {header::kHeadingCount, "the title"},
      {header::kHeadingLines, "the heading count"},
      {header::kMenuStyle, "the headings"},
      {header::kMenuCount, "the menu style"},
      {header::kMenuTitles, "the menu title count"},
      {header::kChunkLimits, "the menu titles"},
      {header::kChunkLimits + 6, "the chunk limits"},
      {header::kLineCount, "the header's unused bytes"},
      {header::kLineTable + 2, "the line count"},
      {header::kSectionCount, "the line table"},
      {header::kSectionTable + 2, "the section count"},
      {header::kPackedTextFlag, "the section table"},
      {header::kInfoLineCount, "the packed-text flag"},
      {header::kInfoLines, "the information line count"},
      {header::kOutputOptions, "the information lines"},
      {kHeaderSize, "the output options"}};
  for (const auto& [end, name] : kFields) {
    if (offset < end) return "byte " + std::to_string(offset) + " of the header, in " + std::string(name);
  }
  return "the header";
}

// The first way in which two images make different books, or "" when they read the same: the
// same header as the reader takes it, the same sections, and every line standing for the same
// bytes.
std::string HowTheyReadOtherwise(const BookImage& a, const BookImage& b) {
  // Both lambdas fold out-of-range values as the writer does, so that a style of 0 and one of 1
  // compare equal.
  const auto normal_style = [](uint8_t s) { return s >= 1 && s <= 3 ? s : 1; };
  const auto normal_output = [](uint8_t o) { return o <= 3 ? o : 0; };
  if (a.BookTitle() != b.BookTitle()) return "the title";
  if (a.MarginWidth() != b.MarginWidth() || a.SchemeNumber() != b.SchemeNumber())
    return "the margin or the scheme";
  if (normal_style(a.MenuStyle()) != normal_style(b.MenuStyle())) return "the menu style";
  if (normal_output(a.OutputOptions()) != normal_output(b.OutputOptions())) return "the output options";
  if ((a.PackedTextFlag() != 0) != (b.PackedTextFlag() != 0)) return "the packed-text flag";
  // Equal counts are settled first, so the loops below can index both images with one bound. The
  // section and line counts are checked ahead of their loops for the same reason.
  if (a.HeadingCount() != b.HeadingCount() || a.InfoLineCount() != b.InfoLineCount())
    return "the header's lines";
  for (int i = 1; i <= a.HeadingCount(); ++i) {
    if (a.HeadingLine(i) != b.HeadingLine(i)) return "heading line " + std::to_string(i);
  }
  for (int i = 1; i <= a.InfoLineCount(); ++i) {
    if (a.InfoLine(i) != b.InfoLine(i)) return "information line " + std::to_string(i);
  }
  if (a.SectionCount() != b.SectionCount()) return "the sections";
  for (int i = 1; i <= a.SectionCount(); ++i) {
    if (a.SectionStart(i) != b.SectionStart(i) || a.MenuTitle(i) != b.MenuTitle(i)) {
      return "section " + std::to_string(i);
    }
  }
  if (a.LineCount() != b.LineCount()) return "the line count";
  // The books are built on local copies, which leaves the two images passed in untouched.
  BookImage a_copy = a;
  BookImage b_copy = b;
  const Book a_book(a_copy);
  const Book b_book(b_copy);
  for (uint16_t line = 1; line <= a.LineCount(); ++line) {
    // Compared after unpacking, so a line packed in one image and spelt out in the other is no
    // difference.
    if (ContentOf(a_book, line) != ContentOf(b_book, line)) return "line " + std::to_string(line);
  }
  return "";
}

}  // namespace

WrittenSource WriteSource(const BookImage& image, std::string_view origin) {
  WrittenSource result;
  Writer writer(image);
  result.text = writer.Write(origin);
  const ParseResult parsed = ParseBookSource(result.text);
  // A source that does not parse is not compiled; the empty result then leads into the failure
  // branch, which takes the parser's fault instead of the compiler's.
  const CompileResult bound = parsed.ok ? CompileBook(parsed.book) : CompileResult{};
  if (!bound.ok) {
    const Diagnostic& fault = parsed.ok ? bound.error : parsed.error;
    result.difference = "the source written for it does not bind: " + FormatDiagnostic("line", fault);
    return result;
  }
  const auto ours = image.Bytes();
  const auto theirs = bound.image.Bytes();
  // Ends as the offset of the first unequal byte, or as the image's size when there is none.
  size_t differs = 0;
  while (differs < ours.size() && ours[differs] == theirs[differs]) ++differs;
  if (differs == ours.size()) {
    result.ok = true;
    return result;
  }
  const std::string otherwise = HowTheyReadOtherwise(image, bound.image);
  if (!otherwise.empty()) {
    // The writer's own problem explains the cause better than the place where it shows, so it is
    // preferred when there is one.
    result.difference = writer.problem().empty()
                            ? "no source makes the same book: " + otherwise + " would read otherwise"
                            : "no source makes the same book: " + writer.problem();
    return result;
  }
  // Other bytes but the same reading still count as success; the difference is filled in as a
  // remark.
  result.ok = true;
  result.difference =
      "the source makes the same book, but not the same bytes: quire-bind lays the image out "
      "otherwise from " +
      PlaceOf(differs) + " on";
  return result;
}

}  // namespace quire
