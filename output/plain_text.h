// The whole book as plain text, for a reader whose standard output is not a terminal: written as
// a pager writes a file it is not showing, so that `quire | grep` and `quire > notes.txt` work.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "book/line_decoder.h"

namespace quire {

// Line `line` as the screen shows it from its first column, in UTF-8 by the screen's glyphs:
// a plain line after the margin, with the prefix the screen hides and its "~" left out, a form
// feed as a blank and the emphasis dropped; a stored screen image or a numeric line as the
// characters of its cells, decoded from `state`, which is left as the line leaves it (a fresh
// state without it). Blanks at the end, which no screen shows, are left off.
std::string ShownLineText(const LineDecoder& decoder, uint16_t line, std::string_view margin,
                          DecoderState& state);
std::string ShownLineText(const LineDecoder& decoder, uint16_t line, std::string_view margin);

// Every line of the book in order, each ended by LF. False when a write to `out` failed.
bool WriteBookText(const LineDecoder& decoder, std::string_view margin, std::FILE* out);

}  // namespace quire
