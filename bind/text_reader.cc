#include "bind/text_reader.h"

#include <array>
#include <string>

#include "text/utf8.h"

namespace quire {
namespace {

// Windows-1252's characters at 80h..9Fh (0: a byte it leaves undefined, read as Latin-1's); the
// rest of its upper half is Latin-1's, which is Unicode's first 256 code points.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromWindows1252(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    const char32_t high = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : 0;
    utf8 += EncodeUtf8(high ? high : byte);
  }
  return utf8;
}

}  // namespace

// A text written before UTF-8 is most often in Windows-1252 or Latin-1 (its subset for every
// printable character): read so, with a warning at the first byte that is not UTF-8, rather than
// refused. Places stay right, as the conversion keeps the lines.
ParseResult ReadPlainText(std::string_view text, const ReadingOptions& options) {
  ParseResult result;
  std::string converted;
  SourceMap places(text);
  std::optional<Diagnostic> fault = CheckText(text, places);
  if (fault && fault->message == kNotUtf8 && !options.strict) {
    result.warnings.Add({fault->line, fault->column,
                         "not UTF-8 from here on: the text is read as Windows-1252 (Latin-1)"});
    converted = FromWindows1252(text);
    text = converted;
    places = SourceMap(text);
    fault = CheckText(text, places);
  }
  if (fault) {
    result.error = *fault;
    return result;
  }
  BookAssembler assembler(result.warnings, options);
  assembler.book().settings.title = options.fallback_title;
  int line = 0;
  for (const std::u32string& chars : SourceLines(text)) {
    ++line;
    std::string bytes;
    for (size_t i = 0; i < chars.size(); ++i) {
      const auto shown = assembler.Bytes(chars[i], line, static_cast<int>(i) + 1, result.error);
      if (!shown) return result;
      bytes += *shown;
    }
    if (!assembler.AddLine(std::move(bytes), line, true, result.error)) return result;
  }
  result.ok = assembler.TakeBook(result.book, result.error);
  return result;
}

}  // namespace quire
