// Checks on a stored text line that bind but that the reader will take other than they look: a
// program marker the X command cannot run, a line whose plain text is longer than the find, the
// printer and files see. Every kind of input warns of them in the same words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

std::optional<std::string> MarkerProblem(std::string_view bytes);
std::optional<std::string> LengthProblem(std::string_view bytes);
// The same for a line whose plain text is `length` characters long.
std::optional<std::string> PlainLengthProblem(size_t length);

}  // namespace quire
