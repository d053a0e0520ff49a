/*
 * Reads keys from the console keyboard and handles resize keys on the spot, so callers receive
 * other keys only. Handling one rebuilds the screen from the page upward, replaying the draw
 * callbacks of open overlays from a list kept in opening order. A handle removes its entry by id
 * when destroyed, so overlays can close in any order.
 */
#include "viewer/desk.h"

#include <algorithm>

#include "console/keyboard.h"
#include "viewer/resize.h"

namespace quire {

// The predicate never holds, so the result always has a value to dereference.
BiosKey Desk::NextKey() { return *NextKeyUnless([] { return false; }); }

std::optional<BiosKey> Desk::NextKeyUnless(const std::function<bool()>& ended) {
  Keyboard& keyboard = console_.keyboard();
  for (;;) {
    const BiosKey key{keyboard.KeyRead(), keyboard.ExtendedKey()};
    if (!key.extended || key.code != kResizeKey) return key;
    // A resize key that TakeResize turns down is skipped and the wait goes on.
    if (!keyboard.TakeResize()) continue;
    FollowResize();
    if (ended()) return std::nullopt;
  }
}

std::optional<BiosKey> Desk::WaitingKey() {
  Keyboard& keyboard = console_.keyboard();
  if (!keyboard.KeyPressed()) return std::nullopt;
  const BiosKey key{keyboard.KeyRead(), keyboard.ExtendedKey()};
  if (!key.extended || key.code != kResizeKey) return key;
  // No key read follows to show the new size: the caller goes on with its work.
  if (keyboard.TakeResize()) {
    FollowResize();
    console_.Present();
  }
  return std::nullopt;
}

Desk::Overlay Desk::Open(std::function<void()> draw) {
  overlays_.push_back({next_id_, std::move(draw)});
  return Overlay(*this, next_id_++);
}

void Desk::Close(size_t id) {
  std::erase_if(overlays_, [id](const OpenOverlay& overlay) { return overlay.id == id; });
}

void Desk::FollowResize() {
  ResizeScreen(console_, view_);
  Screen& screen = console_.screen();
  const uint8_t attr = screen.TextAttr();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
  screen.SetTextAttr(attr);
  for (const OpenOverlay& overlay : overlays_) overlay.draw();
}

}  // namespace quire
