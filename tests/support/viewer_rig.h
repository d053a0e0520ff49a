// The viewer's layers on an in-memory terminal, as the reader puts them together: the base of the
// screen tests of the viewer and of the commands above it. (Header only: the support library
// itself does not link the viewer.)
#pragma once

#include "book/book.h"
#include "book/book_image.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "console/memory_terminal.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire::testing {

struct ViewerRig {
  explicit ViewerRig(TerminalSize size = {80, 25}, int colours = 16) : terminal_(size, colours), console_(terminal_) {}

  MemoryTerminal terminal_;
  Console console_;
  BookImage image_;
  Book book_{image_};
  LineDecoder decoder_{book_};
  Desk desk_{console_, book_, decoder_};
  ViewState& view_ = desk_.view();
  Renderer& renderer_ = desk_.renderer();
  LineRange range_;  // the find's and the output's, as the reader shares it
};

}  // namespace quire::testing
