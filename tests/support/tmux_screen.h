// A real terminal for tests to compare with: byte streams run through panes of a private tmux
// server, and what tmux shows after each (cells with their renditions, the cursor and the modes)
// read back from capture-pane and display-message. Written apart from the ANSI interpreter, so
// that the two check each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::testing {

struct TmuxColour {
  enum Kind { kDefault, kBasic, kPalette, kDirect };  // basic: 0..15 (SGR 30..37 and 90..97)
  Kind kind = kDefault;
  int value = 0;
  bool operator==(const TmuxColour&) const = default;
};

enum TmuxAttr : uint32_t {
  kTmuxBold = 1,
  kTmuxUnderline = 2,
  kTmuxBlink = 4,
  kTmuxReverse = 8,
  kTmuxHidden = 16,
  kTmuxOther = 32,  // dim, italics, strike-through, other underlines, overline
};

struct TmuxCell {
  char32_t code_point = U' ';
  bool shifted_out = false;  // written in the G1 set's shift (tmux's sign of line drawing)
  TmuxColour fg, bg;
  uint32_t attrs = 0;
  bool rendition_known = true;  // false: a blank the capture does not show
  bool operator==(const TmuxCell&) const = default;
};

// The lines of `capture-pane -p -e` as cells. tmux sends SGR only on a change and carries it,
// with SO and SI, from one line to the next.
std::vector<std::vector<TmuxCell>> ParseTmuxCapture(std::string_view text);

struct TmuxState {
  int cursor_x = 0, cursor_y = 0;  // from 0; cursor_x is the width while a wrap is pending
  int region_upper = 0, region_lower = 0;
  bool cursor_visible = false, alternate = false, origin = false, autowrap = false, insert = false;
  bool keypad_cursor = false, keypad = false;
  bool mouse_standard = false, mouse_button = false, mouse_all = false, mouse_sgr = false;
};

struct TmuxScreen {
  int columns = 0, rows = 0;
  std::vector<TmuxCell> cells;  // rows * columns
  TmuxState state;
  const TmuxCell& at(int x, int y) const { return cells[static_cast<size_t>((y - 1) * columns + (x - 1))]; }
};

struct TmuxStream {
  int columns = 80, rows = 25;
  std::string bytes;
};

class TmuxServer {
 public:
  // The tmux on the PATH, if any.
  static std::optional<std::string> Find();

  explicit TmuxServer(std::string tmux);
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs each stream in a fresh pane of its size, all at once, and reads what each pane shows
  // after it. Nothing when tmux fails; error() says how.
  std::optional<std::vector<TmuxScreen>> Show(const std::vector<TmuxStream>& streams);
  const std::string& error() const { return error_; }

 private:
  struct Output {
    int status = -1;
    std::string text;
  };
  Output Run(const std::vector<std::string>& args, bool read_output = true) const;
  Output RunAll(const std::vector<std::vector<std::string>>& commands) const;
  bool WaitForTitles(size_t first, size_t count, char phase);
  std::string Session(int columns, int rows);
  bool Fail(std::string what);

  std::string tmux_;
  std::string socket_;
  std::string dir_;
  std::vector<std::string> sessions_;
  std::vector<std::string> targets_;  // of the panes of the last Show, by stream
  int next_index_ = 1;
  std::string error_;
};

}  // namespace quire::testing
