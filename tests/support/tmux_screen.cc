/*
 * Plays byte streams into panes of a private tmux server and turns what tmux captured into grids
 * of cells with their modes. Show opens a window for each stream, waits for its title, reads state
 * and cells, then signals the pane to delete a character from every row and captures again;
 * Combine joins both captures. Commands run as child processes through Run, chained by RunAll
 * where there are many. Order matters: output is matched to streams by position, and the second
 * phase alters what the first has to read. Sessions are kept by size until the destructor kills
 * the server.
 */
#include "tests/support/tmux_screen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "tests/support/temp_folder.h"
#include "text/utf8.h"

extern char** environ;

namespace quire::testing {
namespace {

// The order is shared with ParseState, which reads these fields by position into the members of
// TmuxState; a field added, dropped or moved here has to change there too.
constexpr char kStateFormat[] =
    "#{cursor_x} #{cursor_y} #{scroll_region_upper} #{scroll_region_lower} #{cursor_flag} #{alternate_on} "
    "#{origin_flag} #{wrap_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_standard_flag} "
    "#{mouse_button_flag} #{mouse_all_flag} #{mouse_sgr_flag}";
// Has to be a whole line that no captured row equals, since Sections splits on it.
constexpr char kSeparator[] = "@quire-capture-end@";
constexpr auto kPatience = std::chrono::seconds(60);

// Starts from a single 0, so an empty group gives {0} and callers can read element 0 without a
// check; "4:3" gives {4, 3}.
std::vector<int> SubParams(std::string_view group) {
  std::vector<int> values(1, 0);
  for (const char c : group) {
    if (c == ':') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  return values;
}

// SGR 38 / 48 as tmux writes them: "38;5;n", "38;2;r;g;b", or the same with colons.
TmuxColour Extended(const std::vector<std::vector<int>>& groups, size_t& i) {
  std::vector<int> args(groups[i].begin() + 1, groups[i].end());
  if (args.empty()) {
    // The semicolon form spreads the colour over the next groups: 4 of them for direct colour, 2
    // otherwise. For "38;5;196" args becomes {5, 196} and i moves on by 2, so that ApplySgr does
    // not take 5 for blink.
    const size_t wanted = i + 1 < groups.size() && groups[i + 1][0] == 2 ? 4 : 2;
    for (size_t k = 1; k <= wanted && i + k < groups.size(); ++k) args.push_back(groups[i + k][0]);
    i += args.size();
  }
  if (args.size() >= 2 && args[0] == 5) return {TmuxColour::kPalette, args[1]};
  // Five values mean the colon form with a colour space before red: "38:2::10:20:30" gives {2, 0,
  // 10, 20, 30}, and the 0 is dropped.
  if (args.size() == 5) args.erase(args.begin() + 1);
  if (args.size() >= 4 && args[0] == 2) return {TmuxColour::kDirect, args[1] << 16 | args[2] << 8 | args[3]};
  // A malformed colour becomes palette entry -1, which equals no real entry.
  return {TmuxColour::kPalette, -1};
}

// Maps the bright codes onto 8 to 15: with base 30, 34 gives 4 and 94 gives 94 - 30 - 60 + 8 = 12.
TmuxColour Basic(int code, int base) {
  return {TmuxColour::kBasic, code >= base + 60 ? code - base - 60 + 8 : code - base};
}

// Changes the pen in place, group by group from left to right, so later codes win. Empty
// parameters still make one group, {0}, and so reset the pen as SGR 0 does.
void ApplySgr(std::string_view params, TmuxCell& pen) {
  std::vector<std::vector<int>> groups;
  size_t start = 0;
  while (start <= params.size()) {
    const size_t end = std::min(params.find(';', start), params.size());
    groups.push_back(SubParams(params.substr(start, end - start)));
    start = end + 1;
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    const int code = groups[i][0];
    const bool sub = groups[i].size() > 1;
    // Tested before the branches for sub-parameters, because a colour may itself be written with
    // colons. Extended may advance i past the groups it uses.
    if (code == 38 || code == 48) {
      (code == 38 ? pen.fg : pen.bg) = Extended(groups, i);
    } else if (code == 4 && sub) {
      pen.attrs &= ~kTmuxUnderline;
      if (groups[i][1] == 1) pen.attrs |= kTmuxUnderline;
      if (groups[i][1] > 1) pen.attrs |= kTmuxOther;
    } else if (sub) {
      pen.attrs |= kTmuxOther;  // tmux writes overline (53) as "5:3"
    } else if (code == 0) {
      pen.fg = pen.bg = TmuxColour{};
      pen.attrs = 0;
    } else if (code == 1) {
      pen.attrs |= kTmuxBold;
    } else if (code == 4) {
      pen.attrs |= kTmuxUnderline;
    } else if (code == 5 || code == 6) {
      pen.attrs |= kTmuxBlink;
    } else if (code == 7) {
      pen.attrs |= kTmuxReverse;
    } else if (code == 8) {
      pen.attrs |= kTmuxHidden;
    } else if (code == 22) {
      pen.attrs &= ~kTmuxBold;
    } else if (code == 24) {
      pen.attrs &= ~kTmuxUnderline;
    } else if (code == 25) {
      pen.attrs &= ~kTmuxBlink;
    } else if (code == 27) {
      pen.attrs &= ~kTmuxReverse;
    } else if (code == 28) {
      pen.attrs &= ~kTmuxHidden;
    } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
      pen.fg = Basic(code, 30);
    } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
      pen.bg = Basic(code, 40);
    } else if (code == 39) {
      pen.fg = TmuxColour{};
    } else if (code == 49) {
      pen.bg = TmuxColour{};
    } else {
      // Codes without a branch share one bit, which stays set until a 0 clears the attributes.
      pen.attrs |= kTmuxOther;
    }
  }
}

// A newline ends a line rather than starting another: "a\n\nb\n" gives "a", "" and "b", with no
// empty line at the end.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The sections of a chain of commands' output, each ended by the separator line.
std::vector<std::vector<std::string>> Sections(std::string_view text) {
  std::vector<std::vector<std::string>> sections(1);
  for (std::string& line : Lines(text)) {
    if (line == kSeparator) {
      sections.emplace_back();
    } else {
      sections.back().push_back(std::move(line));
    }
  }
  // The section opened by the last separator is dropped, with anything in it. Output without a
  // separator therefore gives no sections, which Show notices by the count.
  sections.pop_back();
  return sections;
}

// Needs all 15 numbers, so an error message or a field left empty gives nothing rather than a
// state with shifted values.
std::optional<TmuxState> ParseState(const std::string& line) {
  int v[15];
  if (std::sscanf(line.c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3],
                  &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14]) != 15) {
    return std::nullopt;
  }
  return TmuxState{v[0], v[1], v[2], v[3], v[4] != 0, v[5] != 0, v[6] != 0, v[7] != 0, v[8] != 0, v[9] != 0,
                   v[10] != 0, v[11] != 0, v[12] != 0, v[13] != 0, v[14] != 0};
}

// Column 1 from the capture of the pane as the stream left it; the others from the capture
// after a DCH at the start of every row, which brings them into what tmux captures: it shows a
// row only up to its last written cell, and a DCH counts the row's cells as written.
std::vector<TmuxCell> Combine(int columns, int rows, const std::vector<std::vector<TmuxCell>>& before,
                              const std::vector<std::vector<TmuxCell>>& shifted) {
  // Cells that neither capture reaches keep this blank, marked so that its rendition is not taken
  // for one tmux reported.
  TmuxCell unseen;
  unseen.rendition_known = false;
  std::vector<TmuxCell> cells(static_cast<size_t>(columns * rows), unseen);
  const auto width = static_cast<size_t>(columns);
  for (size_t row = 0; row < static_cast<size_t>(rows); ++row) {
    if (row < before.size() && !before[row].empty()) cells[row * width] = before[row][0];
    for (size_t x = 1; x < width && row < shifted.size(); ++x) {
      // The delete moved each row one cell left, so column 5, at x = 4, is found at index 3.
      if (x - 1 < shifted[row].size()) cells[row * width + x] = shifted[row][x - 1];
    }
  }
  return cells;
}

}  // namespace

// The pen lives outside the line loop because a rendition set on one row holds on the next; a
// pane's rows have to be parsed together, not one by one.
std::vector<std::vector<TmuxCell>> ParseTmuxCapture(std::string_view text) {
  std::vector<std::vector<TmuxCell>> lines(1);
  TmuxCell pen;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // A sequence runs to its final byte, 0x40 to 0x7E. Only those ending in "m" change the pen,
      // others are skipped, and one cut off by the end of the text ends the parse.
      size_t end = i + 2;
      while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
      if (end == text.size()) break;
      if (text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), pen);
      i = end + 1;
    } else if (c == '\x0e' || c == '\x0f') {
      pen.shifted_out = c == '\x0e';
      ++i;
    } else if (c == '\n') {
      lines.emplace_back();
      ++i;
    } else {
      size_t length = 1;
      Utf8Char decoded = DecodeUtf8Char(text.substr(i, 1));
      // Takes one more byte at a time until the decoder has a verdict: the bytes C3 A9 are
      // incomplete at length 1 and a character at length 2. Bytes that make no character become
      // one U+FFFD cell.
      while (decoded.status == Utf8Char::kIncomplete && i + length < text.size()) {
        decoded = DecodeUtf8Char(text.substr(i, ++length));
      }
      TmuxCell cell = pen;
      cell.code_point = decoded.status == Utf8Char::kChar ? decoded.code_point : U'\uFFFD';
      lines.back().push_back(cell);
      i += length;
    }
  }
  // The newline after the last row has opened an empty line; blank rows before it stay, which
  // keeps row indexes right.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::optional<std::string> TmuxServer::Find() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t end = std::min(dirs.find(':'), dirs.size());
    const std::string candidate = std::string(dirs.substr(0, end)) + "/tmux";
    // An empty PATH entry would turn into "/tmux" in the root directory, so that candidate is
    // passed over.
    if (!candidate.starts_with("/tmux") && access(candidate.c_str(), X_OK) == 0) return candidate;
    // The last entry has no colon after it, and the bound keeps the removal within the string.
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  return std::nullopt;
}

// Starts no server; the first Session does. The process id in the socket name keeps test processes
// running side by side on servers of their own.
TmuxServer::TmuxServer(std::string tmux)
    : tmux_(std::move(tmux)), socket_("quire-interpreter-" + std::to_string(getpid())) {
  dir_ = MakeTempFolder("quire-tmux-");
}

TmuxServer::~TmuxServer() {
  if (!sessions_.empty()) {
    // Asked before kill-server, since only a running server can tell its path. Without a session
    // there is no server to ask.
    const std::vector<std::string> answer = Lines(Run({"display-message", "-p", "#{socket_path}"}).text);
    const std::string socket = answer.empty() ? "" : answer[0];
    Run({"kill-server"}, false);
    if (socket.starts_with("/")) std::filesystem::remove(socket);  // tmux leaves it behind
  }
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

// Returns false so that a caller can record the error and return in one statement; Show discards
// the value with a comma and returns nullopt.
bool TmuxServer::Fail(std::string what) {
  error_ = std::move(what);
  return false;
}

// tmux with the server's socket, no configuration, and a UTF-8 locale; the output of stdout
// and stderr together. A command that may start the server is not read from: the server (and
// the panes it starts) would keep the pipe open.
TmuxServer::Output TmuxServer::Run(const std::vector<std::string>& args, bool read_output) const {
  std::vector<std::string> argv = {tmux_, "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var(*e);
    // Dropping every name that starts with TMUX removes a surrounding tmux session and TMUX_TMPDIR
    // alike; the locale variables go because their replacements are already in the list.
    const bool replaced = var.starts_with("TMUX") || var.starts_with("LANG=") || var.starts_with("LC_");
    if (!replaced) env.emplace_back(var);
  }
  // These pointers lead into the strings of argv and env, so neither vector may change until the
  // spawn is done.
  std::vector<char*> argp, envp;
  for (std::string& a : argv) argp.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argp.push_back(nullptr);
  envp.push_back(nullptr);
  int pipe_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of tmux; the copies made on 1 and 2 do not
  // inherit the flag and stay open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (read_output) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tmux_.c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end first, or the read loop below would never see the end
  // of the output.
  close(pipe_fds[1]);
  Output out;
  char buffer[65536];
  // Drained before waitpid, as a child blocked on a full pipe would never exit. With read_output
  // false nobody holds the write end and the loop ends at once.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    out.text.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  // The status stays -1 when tmux could not be spawned or was ended by a signal, so callers see a
  // failure.
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

// One detached session serves all streams of a size, named for it: 80 by 25 gives "s80x25".
// Returns "" on failure, with the error set.
std::string TmuxServer::Session(int columns, int rows) {
  const std::string name = "s" + std::to_string(columns) + "x" + std::to_string(rows);
  if (std::find(sessions_.begin(), sessions_.end(), name) != sessions_.end()) return name;
  // The sleeping first window keeps the session alive when the windows of a Show are killed.
  // Output is not read because this command may start the server.
  const std::vector<std::string> command = {"new-session", "-d", "-s", name, "-x", std::to_string(columns),
                                            "-y", std::to_string(rows), "sleep 100000"};
  const Output out = Run(command, false);
  if (out.status != 0) {
    Fail("tmux new-session failed");
    return "";
  }
  sessions_.push_back(name);
  return name;
}

// Each pane sets its title when it has shown the bytes before it: tmux reads a pane's output in
// order, so the title says that everything before it has been taken in.
bool TmuxServer::WaitForTitles(size_t first, size_t count, char phase) {
  // The deadline is set anew for each phase.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    // One listing covers every pane of the server, so a poll costs one client however many streams
    // there are.
    last = Run({"list-panes", "-a", "-F", "#{session_name}:#{window_index} #{pane_title}"}).text;
    std::map<std::string, std::string> titles;
    for (const std::string& line : Lines(last)) {
      const size_t space = line.find(' ');
      if (space != std::string::npos) titles[line.substr(0, space)] = line.substr(space + 1);
    }
    bool all = true;
    for (size_t i = first; i < first + count && all; ++i) {
      // The phase letter is part of the title, so "quire-a-s80x25:1", still showing from the first
      // phase, does not satisfy the second. A pane not listed yet reads as an empty title and the
      // polling goes on.
      all = titles[targets_[i]] == std::string("quire-") + phase + "-" + targets_[i];
    }
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Fail(std::string("tmux never showed every stream (phase ") + phase + "): " + last);
}

// Commands chained with ";", as many to one tmux client as its message takes (some 16 KiB).
TmuxServer::Output TmuxServer::RunAll(const std::vector<std::vector<std::string>>& commands) const {
  Output all{0, ""};
  std::vector<std::string> chain;
  size_t length = 0;
  // Appends output in command order, which Show relies on to pair sections with streams. A failing
  // chain sets the status, but later chains still run.
  const auto flush = [&] {
    if (chain.empty()) return;
    const Output out = Run(chain);
    all.text += out.text;
    if (out.status != 0) all.status = out.status;
    chain.clear();
    length = 0;
  };
  for (const std::vector<std::string>& command : commands) {
    size_t size = 0;
    // Counts 8 bytes on top of each argument: "capture-pane -p -e -N -t s80x25:1" comes to 28 + 6
    // * 8 = 76. The limit of 8000 leaves ample room below what tmux takes, and a chain is cut only
    // between commands.
    for (const std::string& arg : command) size += arg.size() + 8;
    if (length + size > 8000) flush();
    if (!chain.empty()) chain.emplace_back(";");
    chain.insert(chain.end(), command.begin(), command.end());
    length += size;
  }
  flush();
  return all;
}

std::optional<std::vector<TmuxScreen>> TmuxServer::Show(const std::vector<TmuxStream>& streams) {
  if (dir_.empty()) return Fail("no folder for the streams"), std::nullopt;
  targets_.clear();
  std::vector<std::vector<std::string>> create, capture, go, shifted, kill;
  for (const TmuxStream& s : streams) {
    const std::string session = Session(s.columns, s.rows);
    if (session.empty()) return std::nullopt;
    // The index is not reused by later calls, so window targets, file names and wait-for channels
    // stay distinct for the server's life. It starts at 1, as the session's sleeping window holds
    // 0.
    const std::string index = std::to_string(next_index_++);
    const std::string target = session + ":" + index;
    targets_.push_back(target);
    const std::string file = dir_ + "/" + index;
    // The title follows the stream's bytes in the same file, so it cannot overtake them. The
    // temporary stream closes the file here, before any pane reads it.
    std::ofstream(file + ".a", std::ios::binary) << s.bytes << "\x1b]2;quire-a-" << target << '\a';
    // Origin mode is turned off first, or the row numbers would count from the top of a scroll
    // region the stream has set. For row 3 the probe goes to its first column and deletes one
    // character.
    std::string probe = "\x1b[?6l";
    for (int y = 1; y <= s.rows; ++y) probe += "\x1b[" + std::to_string(y) + "H\x1b[P";
    std::ofstream(file + ".b", std::ios::binary) << probe << "\x1b]2;quire-b-" << target << '\a';
    // Raw output, so that LF stays LF.
    const std::string command = "stty raw -echo; cat " + file + ".a; '" + tmux_ + "' wait-for quire-go-" +
                                index + "; cat " + file + ".b; exec sleep 100000";
    create.push_back({"new-window", "-d", "-t", target, command});
    capture.push_back({"display-message", "-p", "-t", target, kStateFormat});
    capture.push_back({"capture-pane", "-p", "-e", "-N", "-t", target});
    capture.push_back({"display-message", "-p", kSeparator});
    // The title may show before the pane reaches its wait-for; tmux remembers a signal that
    // arrives first, so it is not lost.
    go.push_back({"wait-for", "-S", "quire-go-" + index});
    shifted.push_back({"capture-pane", "-p", "-e", "-N", "-t", target});
    shifted.push_back({"display-message", "-p", kSeparator});
    kill.push_back({"kill-window", "-t", target});
  }
  if (const Output out = RunAll(create); out.status != 0) {
    return Fail("tmux new-window: " + out.text), std::nullopt;
  }
  if (!WaitForTitles(0, streams.size(), 'a')) return std::nullopt;
  // Must come before the go signal: the probe changes the cells, the cursor and origin mode.
  const Output before = RunAll(capture);
  RunAll(go);
  if (!WaitForTitles(0, streams.size(), 'b')) return std::nullopt;
  const Output after = RunAll(shifted);
  RunAll(kill);
  const auto before_sections = Sections(before.text);
  const auto after_sections = Sections(after.text);
  // A capture command that failed leaves too few separators; pairing by position would then give a
  // stream another pane's screen.
  if (before_sections.size() != streams.size() || after_sections.size() != streams.size()) {
    Fail("tmux captured " + std::to_string(before_sections.size()) + " panes: " + before.text);
    return std::nullopt;
  }
  std::vector<TmuxScreen> screens;
  for (size_t i = 0; i < streams.size(); ++i) {
    const std::vector<std::string>& lines = before_sections[i];
    std::optional<TmuxState> state = lines.empty() ? std::nullopt : ParseState(lines[0]);
    if (!state) return Fail("tmux state: " + (lines.empty() ? "" : lines[0])), std::nullopt;
    std::string text;
    // The rows are joined again so that the parser can carry the pen across them; k starts at 1 to
    // pass over the state line.
    for (size_t k = 1; k < lines.size(); ++k) text += lines[k] + "\n";
    std::string text_after;
    for (const std::string& line : after_sections[i]) text_after += line + "\n";
    TmuxScreen screen{streams[i].columns, streams[i].rows, {}, *state};
    screen.cells = Combine(screen.columns, screen.rows, ParseTmuxCapture(text), ParseTmuxCapture(text_after));
    screens.push_back(std::move(screen));
  }
  return screens;
}

}  // namespace quire::testing
