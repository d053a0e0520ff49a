#include "bind/text_reader.h"

#include "bind/utf8.h"

namespace quire {

ParseResult ReadPlainText(std::string_view text, const ReadingOptions& options) {
  ParseResult result;
  SourceMap places(text);
  if (const auto fault = CheckText(text, places)) {
    result.error = *fault;
    return result;
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  BookAssembler assembler(result.warnings);
  assembler.book().settings.title = options.fallback_title;
  int line = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    ++line;
    std::u32string chars;
    size_t bad = 0;
    DecodeUtf8(raw, chars, bad);  // checked whole above
    std::string bytes;
    for (size_t i = 0; i < chars.size(); ++i) {
      const auto byte = assembler.Byte(chars[i], line, static_cast<int>(i) + 1, result.error);
      if (!byte) return result;
      bytes += static_cast<char>(*byte);
    }
    if (!assembler.AddLine(std::move(bytes), line, true, result.error)) return result;
  }
  if (assembler.LineCount() == 0) {
    result.error = {0, 0, "the book has no text lines"};
    return result;
  }
  result.book = std::move(assembler.book());
  result.ok = true;
  return result;
}

}  // namespace quire
