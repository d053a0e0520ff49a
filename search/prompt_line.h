// The bottom-row prompt: a prompt and an input field on the status bar's row, through which the
// find text and the output commands' answers are typed. The status bars come back afterwards.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr int kPromptFieldWidth = 37;

// Shows the prompt, preceded by one blank, with a field holding `text` on the bottom row, and
// returns the edited text (`text` again after Esc). dialogue.ExitKey becomes the key that ended
// the input: Enter, Esc, or the extended Up or Down.
std::string PromptLine(Console& console, Renderer& renderer, const ViewState& view, DialogueState& dialogue,
                       std::string_view prompt, std::string_view text);

}  // namespace quire
