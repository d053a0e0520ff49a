/*
 * Runs one line of keyboard input in the prompt's colours on the bottom row, then puts the text
 * colour and the status bars back.
 */
#include "search/prompt_line.h"

namespace quire {

std::string PromptLine(Console& console, Renderer& renderer, const ViewState& view, DialogueState& dialogue,
                       std::string_view prompt, std::string_view text) {
  Screen& screen = console.screen();
  screen.SetTextAttr(view.PromptAttr);
  const std::string shown_prompt = std::string(" ").append(prompt);
  uint8_t key = 0;
  std::string result =
      console.keyboard().LineInput(1, view.ScreenRows, kPromptFieldWidth, shown_prompt, text, key);
  // Set after Esc too: the returned text alone cannot tell leaving the prompt from accepting the
  // text unchanged.
  dialogue.ExitKey = key;
  screen.CursorHidden();
  screen.MoveCursor(1, 1);
  renderer.UseTextAttr();
  renderer.DrawStatusBars();
  return result;
}

}  // namespace quire
