// The whole reader: one instance of every layer, built in the start-up order on one terminal,
// and the start-up and shutdown that frame the command loop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/colour_argument.h"
#include "app/reader_commands.h"
#include "book/book.h"
#include "book/book_image.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "output/file_sender.h"
#include "output/printer.h"
#include "output/printer_channel.h"
#include "launch/launcher.h"
#include "launch/program_runner.h"
#include "launch/swap_executor.h"
#include "search/finder.h"
#include "viewer/command_loop.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/section_menu.h"
#include "viewer/view_state.h"

namespace quire {

struct ReaderSettings {
  std::optional<std::string> printer = std::nullopt;  // the printer's destination, as QUIRE_PRINTER names it
  // How long T's file and P's printer may take nothing before the run gives up.
  int stall_limit_ms = kStallLimitMs;
  // Sending, printing and running programs do nothing: for the fuzz targets and the monkey test,
  // which drive a reader with random keys over random books.
  bool sealed = false;
  // The memory a swapped run moves out while a program runs (the book area's pages); none: every
  // run is a plain one.
  std::span<uint8_t> swap_region = {};
};

class Reader {
 public:
  Reader(Terminal& terminal, BookImage& image, ReaderSettings settings = {});

  // Screen set-up, colour scheme, the start values of the view, the first screen (the section
  // menu when the book has two or more sections). False when the user quit from that menu.
  bool Initialise(const ColourArgument& colour);
  // The command loop, until the user quits.
  void Run();
  // Gives the screen back: blinking on, the normal cursor, a clear screen in the attribute that
  // was current before the reader started.
  void Shutdown();

  Console& console() { return console_; }
  Screen& screen() { return console_.screen(); }
  Book& book() { return book_; }
  Desk& desk() { return desk_; }
  ViewState& view() { return desk_.view(); }
  Renderer& renderer() { return desk_.renderer(); }
  // The lines the find scans and the output commands write: each of them sets it.
  const LineRange& range() const { return range_; }
  Finder& finder() { return finder_; }
  FileSender& sender() { return sender_; }
  Printer& printer() { return printer_; }
  Launcher& launcher() { return launcher_; }

 private:
  void SetUpScreen();
  void ChooseScheme(const ColourArgument& colour);

  Console console_;
  Book book_;
  LineDecoder decoder_;
  Desk desk_;
  ViewState& view_;
  Renderer& renderer_;
  LineRange range_;
  SectionMenu menu_;
  Finder finder_;
  FileSender sender_;
  PrinterChannel printer_channel_;
  Printer printer_;
  SwapExecutor swap_executor_;
  ProgramRunner runner_;
  Launcher launcher_;
  ReaderCommands handlers_;
  CommandLoop loop_;
};

}  // namespace quire
