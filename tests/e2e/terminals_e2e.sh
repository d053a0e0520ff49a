#!/usr/bin/env bash
# The reader on the terminal types people have: the right colours where terminfo says 8 (never a
# blinking bar), and the same frames on terminals that lack capabilities, through the fallbacks.
# Usage: terminals_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1

# A blinking cell shows in tmux's own description of the screen as SGR 5.
blinks() { screen_escapes | grep -qE $'\e\\[([0-9]+;)*5(;[0-9]+)*m'; }

# bar_background TERM — the SGR background the bars should have with the guide's scheme 10
# (black on light blue): light blue where the terminal takes the bright colours, the dark blue
# on the Linux console and other 8-colour terminals, reverse on a monochrome one (scheme 0).
bar_background() {
  case $1 in
    linux|ansi) echo 44 ;;
    vt100) echo 7 ;;
    *) echo 104 ;;
  esac
}

# walk — through the guide as the other runs do; leaves the screen as text in $E2E_DIR/$1.
walk() {
  wait_for "Select with arrow keys"
  keys Escape
  wait_for " L:   23"
  keys PgDn
  wait_for " L:   45"
  keys Down Down Down
  wait_for " L:   48"
  keys Right Right Tab
  wait_for "«"
  keys Left
  wait_for "«and moving about"
  # The rest of the page as well, however many writes the terminal type takes to draw it.
  settled "$(reader_pid)"
  # Trailing blanks written and trailing cells erased look alike; tmux keeps only the first.
  screen | sed 's/ *$//' > "$E2E_DIR/$1"
}

E2E_TERM=xterm-256color start 80 25 "$QUIRE"
walk reference
keys q
wait_exit >/dev/null

for term in xterm screen linux rxvt vt100 ansi xterm-256color; do
  E2E_TERM=$term start 80 25 "$QUIRE"
  wait_for "Select with arrow keys"
  keys Escape
  wait_for " L:   23"
  blinks && fail "$term: a cell blinks"
  bg=$(bar_background "$term")
  screen_escapes | sed -n 25p | grep -qE $'\e\\[([0-9]+;)*'"$bg"$'(;[0-9]+)*m' ||
    { fail "$term: status bar background is not $bg"; screen_escapes | sed -n 25p | cat -v >&2; }
  screen_escapes | sed -n 1p | grep -qE $'\e\\[([0-9]+;)*'"$bg"$'(;[0-9]+)*m' ||
    fail "$term: title bar background is not $bg"
  keys Escape
  walk "$term"
  blinks && fail "$term: a cell blinks after moving"
  cmp -s "$E2E_DIR/reference" "$E2E_DIR/$term" ||
    { fail "$term: the screen differs from xterm-256color's"; diff "$E2E_DIR/reference" "$E2E_DIR/$term" >&2; }
  keys q
  expect_eq "$(wait_exit)" 0 "$term: exit code"
  terminal_restored
done

# The Linux console sends Shift-Tab as ESC TAB: read by its own key string, it pans back.
E2E_TERM=linux start 80 25 "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"
unpanned=$(row 3)
keys Tab
eventually "«" "panned by Tab" cols 3 1 1
tm send-keys -t 0 -l $'\e\t'
eventually "$unpanned" "row 3 panned back by ESC TAB" row 3
keys q
expect_eq "$(wait_exit)" 0 "linux: exit code"

finish
