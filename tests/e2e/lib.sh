# Helpers for end-to-end tests: run a program in a private tmux server, type at it as a person
# would, and read the screen back.
set -euo pipefail

E2E_SOCKET_BASE="quire-e2e-$$-${RANDOM}"
E2E_SOCKET="$E2E_SOCKET_BASE-0"
E2E_STARTS=0
E2E_DIR="$(mktemp -d)"
E2E_FAILED=0
export LANG=C.UTF-8 LC_ALL=C.UTF-8

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap cleanup EXIT

# start WIDTH HEIGHT COMMAND... — runs the command in a new session; its exit code and the
# terminal settings before and after it go to files in E2E_DIR. The program's TERM is E2E_TERM
# (tmux-256color unless set), its current directory E2E_CWD (the script's own unless set).
start() {
  local width=$1 height=$2
  shift 2
  new_server
  rm -f "$E2E_DIR"/rc "$E2E_DIR"/stty-*
  local cmd
  cmd=$(printf '%q ' "$@")
  # tmux gives a new pane its own TERM, so the program's is set in the command itself.
  tm new-session -d -x "$width" -y "$height" -c "${E2E_CWD:-$PWD}" \
    "stty -g > $E2E_DIR/stty-before; TERM=${E2E_TERM:-tmux-256color} $cmd; echo \$? > $E2E_DIR/rc; stty -g > $E2E_DIR/stty-after; sleep 30"
}

# new_server — the tmux server before goes; the next session starts a server of its own: a new
# session on the socket of a server that is still shutting down could reach the dying server.
new_server() {
  tm kill-server 2>/dev/null || true
  E2E_STARTS=$((E2E_STARTS + 1))
  E2E_SOCKET="$E2E_SOCKET_BASE-$E2E_STARTS"
}

keys() { tm send-keys -t 0 "$@"; }

# The screen as text, trailing blanks kept.
screen() { tm capture-pane -t 0 -p -N; }
screen_escapes() { tm capture-pane -t 0 -p -e; }
row() { screen | sed -n "$1p"; }
# cols ROW FROM TO — characters FROM to TO (1-based) of a row; counted as characters, not bytes.
cols() {
  local line
  line=$(row "$1")
  printf '%s' "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}

# wait_for TEXT — until the screen shows TEXT (10 s at most).
wait_for() {
  local i
  for i in $(seq 1 200); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "the screen never showed '$1'"
  screen >&2
  return 1
}

# eventually EXPECTED WHAT COMMAND... — until COMMAND prints EXPECTED (10 s at most): the reader
# answers keys at its own pace, so checks poll instead of sleeping.
eventually() {
  local expected=$1 what=$2 got i
  shift 2
  for i in $(seq 1 200); do
    got=$("$@")
    [ "$got" == "$expected" ] && return 0
    sleep 0.05
  done
  fail "$what: expected '$expected', got '$got'"
}

# wait_exit — until the program has ended (10 s at most); prints its exit code.
wait_exit() {
  local i
  for i in $(seq 1 200); do
    if [ -s "$E2E_DIR/rc" ] && [ -s "$E2E_DIR/stty-after" ]; then cat "$E2E_DIR/rc"; return 0; fi
    sleep 0.05
  done
  fail "the program did not end"
  echo none
}

# run PROGRAM ARGS... — runs it with no input; sets out (its standard output), err (its standard
# error) and rc (its exit code).
run() {
  out=$("$@" </dev/null 2>"$E2E_DIR/err") && rc=0 || rc=$?
  err=$(cat "$E2E_DIR/err")
}

# text_row N — line N without the blanks that fill it to the edge of the screen.
text_row() { row "$1" | sed 's/ *$//'; }

# last_mode FILE N — how the bytes in FILE (a pane's output, from tmux pipe-pane) last set DEC
# private mode N: h, l, r (restored as the terminal saved it), or nothing.
last_mode() {
  local m
  m=$(grep -aoE $'\e''\[\?'"$2"'[hlr]' "$1" | tail -n 1)
  printf '%s' "${m: -1}"
}

# mode_given_back FILE N — "back" when the bytes in FILE last gave DEC private mode N back as it
# was found (restored, or reset where the terminal said it was off), "set" while it is set.
mode_given_back() {
  case $(last_mode "$1" "$2") in
    h) printf set ;;
    l | r) printf back ;;
  esac
}

terminal_restored() {
  cmp -s "$E2E_DIR/stty-before" "$E2E_DIR/stty-after" || fail "terminal settings not restored"
}

fail() {
  echo "FAIL: $*" >&2
  E2E_FAILED=1
}

expect_eq() {
  [ "$1" == "$2" ] || fail "$3: expected '$2', got '$1'"
}

expect_screen() {
  screen | grep -qF -- "$1" || { fail "screen lacks '$1'"; screen >&2; }
}

finish() {
  if [ "$E2E_FAILED" -ne 0 ]; then exit 1; fi
  echo "ok"
}

# --- Comparing the screen with the page drawn whole ------------------------------------------

# reader_pid — the program the pane's shell started (the first child of the pane's process).
reader_pid() { pgrep -P "$(tm display -p -t 0 '#{pane_pid}')" | head -n 1; }

# settled PID — until the program waits for input (blocked in poll) and the screen has not changed
# for longer than the keyboard waits for the rest of an escape sequence (10 s at most): what it
# sent for the last key has all been shown.
settled() {
  local pid=$1 i last now still=0
  last=$(screen_escapes)
  for i in $(seq 1 500); do
    sleep 0.02
    now=$(screen_escapes)
    if [ "$now" == "$last" ] && grep -q poll "/proc/$pid/wchan" 2>/dev/null; then
      still=$((still + 1))
      [ "$still" -ge 4 ] && return 0
    else
      still=0
    fi
    last=$now
  done
  fail "the screen never settled"
}

# screen_looks — how each of the first 80 cells of each row looks (character, colours, renditions),
# however it was written.
screen_looks() { tm capture-pane -t 0 -p -e -N | python3 "$(dirname "${BASH_SOURCE[0]}")/screen_cells.py" 80; }

# same_as_whole_redraw PID WHAT — the screen now looks as the screen the program draws whole
# after a change of size (80 -> 81 -> 80 columns).
same_as_whole_redraw() {
  local pid=$1 what=$2 before i
  settled "$pid"
  before=$(screen_looks)
  tm resize-window -t 0 -x 81
  tm resize-window -t 0 -x 80
  for i in $(seq 1 250); do
    [ "$(screen_looks)" == "$before" ] && grep -q poll "/proc/$pid/wchan" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "$what: the screen differs from the page drawn whole"
  diff <(printf '%s\n' "$before" | tr '|' '\n' | nl) <(screen_looks | tr '|' '\n' | nl) | head -20 >&2
  return 1
}

# each_compared PID WHAT KEY COUNT — presses KEY COUNT times, comparing after each press.
each_compared() {
  local pid=$1 what=$2 key=$3 count=$4 i
  for i in $(seq 1 "$count"); do
    keys "$key"
    same_as_whole_redraw "$pid" "$what, press $i of $key" || return 1
  done
}

# man_page_book BIND UNBOUND OUT — a book of a manual page as large as a real one: bash(1) as man
# formats it for an 80-column pager, overstrike kept (the binder's own page, formatted by groff,
# where man or the page is missing).
man_page_book() {
  local bind=$1 unbound=$2 out=$3 page="$E2E_DIR/manual.txt"
  if ! { command -v man >/dev/null && MANWIDTH=80 MAN_KEEP_FORMATTING=1 man -P cat bash >"$page" 2>/dev/null &&
         [ -s "$page" ]; }; then
    groff -man -Tutf8 -P-c -rcR=1 -rLL=80n "$(dirname "${BASH_SOURCE[0]}")/../../docs/quire-bind.1" >"$page"
  fi
  iconv -f UTF-8 -t CP437//TRANSLIT "$page" 2>/dev/null | iconv -f CP437 -t UTF-8 >"$page.437"
  "$bind" --from man "$page.437" --set packed=yes --reader "$unbound" -o "$out" 2>"$E2E_DIR/bind.err" ||
    { fail "binding the manual page: $(tail -n 1 "$E2E_DIR/bind.err")"; return 1; }
}
