#include "bind/text_reader.h"

namespace quire {

ParseResult ReadPlainText(std::string_view text, const ReadingOptions& options) {
  ParseResult result;
  SourceMap places(text);
  if (const auto fault = CheckText(text, places)) {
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
