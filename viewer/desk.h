// The viewer's desk: the page renderer, the view state and the bottom row in one place, and the one
// reading of keys above the console. A change of the terminal's size is followed here and never
// reaches a caller: the screen takes the new size, the status bars and the page are drawn, then
// every overlay that is open (a dialogue of the bottom row, a window, the menu, a banner) again, in
// the order they were opened.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "viewer/bottom_row.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

class Desk {
 public:
  Desk(Console& console, Book& book, LineDecoder& decoder)
      : console_(console),
        decoder_(decoder),
        renderer_(console.screen(), book, decoder, view_),
        bottom_row_(*this) {}
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  Console& console() { return console_; }
  Screen& screen() { return console_.screen(); }
  LineDecoder& decoder() { return decoder_; }
  ViewState& view() { return view_; }
  Renderer& renderer() { return renderer_; }
  BottomRow& bottom_row() { return bottom_row_; }

  // Presents the screen and waits for the next key.
  BiosKey NextKey();
  // As NextKey, but nothing as soon as `ended` holds after a change of size was followed: for a
  // dialogue whose subject the new size can take away.
  std::optional<BiosKey> NextKeyUnless(const std::function<bool()>& ended);
  // The key that is waiting already, read; nothing when none is (a change of size that was waiting
  // is followed, and counts as none).
  std::optional<BiosKey> WaitingKey();

  // Keeps something drawn over the page while it lives: after a change of size it is drawn again
  // with `draw`, after the page and the overlays opened before it.
  class Overlay {
   public:
    ~Overlay() { desk_.Close(id_); }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

   private:
    friend class Desk;
    Overlay(Desk& desk, size_t id) : desk_(desk), id_(id) {}
    Desk& desk_;
    size_t id_;
  };
  // The overlay is not drawn here: its owner draws it first.
  [[nodiscard]] Overlay Open(std::function<void()> draw);

  // The terminal changed size: the screen takes it, the status bars and the page are drawn, then
  // the open overlays. The text attribute stays as it was.
  void FollowResize();

 private:
  struct OpenOverlay {
    size_t id;
    std::function<void()> draw;
  };
  void Close(size_t id);

  Console& console_;
  LineDecoder& decoder_;
  ViewState view_;
  Renderer renderer_;
  BottomRow bottom_row_;
  std::vector<OpenOverlay> overlays_;
  size_t next_id_ = 0;
};

}  // namespace quire
