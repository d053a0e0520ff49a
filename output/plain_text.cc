#include "output/plain_text.h"

#include "output/file_sender.h"
#include "text/cp437.h"

namespace quire {
namespace {

// The bytes of a plain line as the file's text has them, but without emphasis and without the
// prefix the screen hides.
std::string PlainBytes(const LineDecoder& decoder, uint16_t line, const ScreenStartResult& start,
                       std::string_view margin) {
  const std::string text = decoder.BuildPlainLine(line, false).text;
  std::string bytes(margin);
  for (size_t i = static_cast<size_t>(start.hidden_text); i < text.size(); ++i) {
    const int byte = FileByteFor(static_cast<uint8_t>(text[i]), LineKind::PlainLine);
    if (byte >= 0) bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

// The characters of a line decoded cell by cell, a repeated character as its eight cells; the
// decoder state goes on from line to line as on the screen.
std::string CellBytes(const ScreenStartResult& start, DecoderState& state) {
  std::string bytes;
  size_t position = start.position;
  while (start.bytes[position] != kCarriageReturn) {
    if (!LineDecoder::DecodeCell(start.bytes, position, start.kind, 0, state)) break;
    if (LineDecoder::ApplyRepeatTab(state)) {
      bytes.append(8, static_cast<char>(state.PrevChar));
    } else {
      bytes.push_back(static_cast<char>(state.CellChar));
    }
  }
  return bytes;
}

}  // namespace

std::string ShownLineText(const LineDecoder& decoder, uint16_t line, std::string_view margin,
                          DecoderState& state) {
  if (line == 0 || line > decoder.book().LineCount()) return {};
  const ScreenStartResult start = decoder.ScreenStart(line);
  const bool plain = start.kind == LineKind::PlainLine;
  const std::string bytes = plain ? PlainBytes(decoder, line, start, margin) : CellBytes(start, state);
  std::string text;
  for (const char b : bytes) text += Cp437Glyph(static_cast<uint8_t>(b));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ShownLineText(const LineDecoder& decoder, uint16_t line, std::string_view margin) {
  DecoderState state;
  return ShownLineText(decoder, line, margin, state);
}

// The lines decode as one sequence, from a fresh state, as the screen's from the top.
bool WriteBookText(const LineDecoder& decoder, std::string_view margin, std::FILE* out) {
  DecoderState state;
  for (int line = 1; line <= decoder.book().LineCount(); ++line) {
    std::string text = ShownLineText(decoder, static_cast<uint16_t>(line), margin, state);
    text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
  }
  return std::fflush(out) == 0;
}

}  // namespace quire
