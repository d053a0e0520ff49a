// The output commands on the in-memory terminal, over small books built in the test, with a
// printer that records what it is sent and a folder of the test's own for the files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "book/image_builder.h"
#include "output/file_sender.h"
#include "output/printer.h"
#include "output/printer_port.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_rig.h"
#include "text/strings.h"

namespace quire::testing {

struct OutputBook {
  std::vector<std::string> lines;
  std::vector<int> sections = {};  // first lines
  uint8_t margin = 0;
};

// The lines "line 1" to "line n".
inline std::vector<std::string> NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// A printer that records what it is sent. Once it holds `takes_up_to` bytes it takes nothing more:
// each send then waits as the channel's do, running `on_wait` and asking the stop check once, and
// what it was given is lost.
struct RecordingPort : PrinterPort {
  bool Ready() override { return ready; }
  void WatchForStop(StopCheck check) override { stop = std::move(check); }
  bool Stopped() const override { return stopped; }
  void Send(std::string_view bytes) override {
    if (stopped) return;
    if (sent.size() + bytes.size() > takes_up_to) {
      ++waits;
      if (on_wait) on_wait();
      stopped = stop && stop();
      return;
    }
    sent.append(bytes);
  }
  void Flush() override { flushed_at.push_back(sent.size()); }
  void EndRun() override {
    ++runs_ended;
    stop = {};
  }

  bool ready = true;
  std::string sent;
  std::vector<size_t> flushed_at;  // how much had been sent at each flush
  int runs_ended = 0;
  size_t takes_up_to = std::string::npos;
  std::function<void()> on_wait;
  int waits = 0;
  StopCheck stop;
  bool stopped = false;
};

class OutputRig : public ViewerRig {
 public:

  void Build(const OutputBook& book) {
    ImageBuilder builder;
    builder.SetTitle("Output");
    builder.SetMarginWidth(book.margin);
    builder.SetOutputOptions(3);
    size_t next_section = 0;
    for (size_t i = 0; i < book.lines.size(); ++i) {
      if (next_section < book.sections.size() && book.sections[next_section] == static_cast<int>(i) + 1) {
        builder.StartSection("Section " + std::to_string(++next_section));
      }
      builder.AddLine(book.lines[i]);
    }
    ImageBuilder::Result result = builder.Build();
    ASSERT_TRUE(result.ok) << result.error;
    image_ = result.image;
    view_.LineCount = book_.LineCount();
    view_.MarginString = RepeatChar(' ', book.margin);
    renderer_.SelectScheme(0);
    console_.screen().CursorHidden();
    book_.PadMenuTitles();
    renderer_.DrawStatusBars();
    renderer_.DrawPage();
  }

  // A file in the test's folder, by the name typed for it: the folder is the current directory.
  std::string Path(const std::string& name) const { return name; }
  static std::string Read(const std::string& path) { return TempFolder::Read(path); }
  static void Write(const std::string& path, const std::string& bytes) { TempFolder::Write(path, bytes); }

  const Frame& frame() { return console_.screen().frame(); }
  std::string BottomRow() { return RowText(frame(), view_.ScreenRows); }
  // The bottom row of the frame shown while the last key was awaited.
  std::string ShownBottomRow() { return RowText(terminal_.history().back(), terminal_.history().back().rows); }
  bool StatusBarShown() { return RowText(frame(), view_.ScreenRows, 1, 4) == " L: "; }

  TempFolder folder_;
  InFolder in_folder_{folder_.path()};
  RecordingPort port_;
  FileSender sender_{desk_, book_, range_};
  Printer printer_{desk_, book_, range_, port_};
  OutputDialogues dialogues_{desk_, book_};
};

}  // namespace quire::testing
