// The compiled terminfo entries the reader carries for the commonest terminals, so that a book on
// a system with no terminfo database (a container, a rescue system) still knows its terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quire {

// The compiled entry (term(5)) for terminal type `term`, or an empty span when the reader carries
// none: xterm-256color, xterm, screen, tmux-256color, linux and vt100.
std::span<const uint8_t> BuiltinTerminfo(std::string_view term);

}  // namespace quire
