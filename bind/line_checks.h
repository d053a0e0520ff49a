// Checks on a stored text line that bind but that the reader will take other than they look: a
// program marker the X command cannot run, a line whose plain text is longer than the find, the
// printer and files see. Every kind of input warns of them in the same words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quire {

std::optional<std::string> MarkerProblem(std::string_view bytes);
std::optional<std::string> LengthProblem(std::string_view bytes);

// For lines taken over as they stand (plain text, a man page, a code block): a start that the
// reader reads as a screen-only mark or a program marker, which the writer of such a text did not
// mean.
std::optional<std::string> PrefixProblem(std::string_view bytes);

}  // namespace quire
