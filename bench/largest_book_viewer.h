// The viewer's layers over the largest book on a script terminal, its first page drawn: what the
// benchmarks of the commands above the viewer start from. The image is made once and copied into
// each: making it takes far longer than anything measured.
#pragma once

#include <string>

#include "bench/largest_book.h"
#include "bench/script_terminal.h"
#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

struct LargestBookViewer {
  static const BookImage& Image() {
    static const BookImage image = LargestBook();
    return image;
  }
  BookImage image = Image();
  Book book{image};
  LineDecoder decoder{book};
  ScriptTerminal terminal;
  Console console{terminal};
  Desk desk{console, book, decoder};
  ViewState& view = desk.view();
  Renderer& renderer = desk.renderer();
  LineRange range;

  explicit LargestBookViewer(std::string keys = "", std::string margin = "") : terminal(std::move(keys)) {
    view.LineCount = book.LineCount();
    view.MarginString = std::move(margin);
    renderer.SelectScheme(0);
    renderer.DrawStatusBars();
    renderer.DrawPage();
  }
};

}  // namespace quire
