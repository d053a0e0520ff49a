#!/usr/bin/env bash
# The help window in a real terminal: F1 and ? open it over the page with the keys the book
# offers; any key closes it and does nothing else; it follows a change of the terminal's size.
# Usage: help_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

# key_column FIRST LAST — the key column of rows FIRST to LAST, blanks at the end dropped, one a line.
key_column() {
  local y
  for y in $(seq "$1" "$2"); do cols "$y" 12 29 | sed 's/ *$//'; echo; done
}
help_shown() { screen | grep -cF "This help" || true; }

# --- The guide: sections, both outputs and program lines, in colour: every key, 15 rows.
start 80 25 "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"
before=$(screen)
keys F1
wait_for "This help"
expect_eq "$(cols 4 9 71)" "┌─────────────────────────── Keys ────────────────────────────┐" "top of the frame"
expect_eq "$(cols 22 30 49)" "── Any key closes ──" "bottom of the frame"
expect_eq "$(key_column 6 20 | tr '\n' '|')" \
  "Down, Space / Up|PgDn / PgUp|Home / End|Right / Left|Tab / Shift-Tab|I|M or Esc|F|R|P|T|X|Alt-C|F1 or ?|Q|" \
  "the guide's keys"
expect_eq "$(cols 17 30 49)" "Run a program the pa" "what X does"
expect_eq "$(cols 25 1 4)" " L: " "the status bar stays"
# Down closes the window and does not move the page.
keys Down
eventually "$before" "the page after the help window" screen

# ? opens it as well; q closes it and the reader goes on.
keys '?'
wait_for "This help"
keys q
eventually "$before" "the page after q closed the help window" screen

# Open across a change of size: drawn again, centred over the taller page.
keys F1
wait_for "This help"
tm resize-window -t 0 -x 80 -y 30
eventually " L:   28" "the status bar at 30 rows" cols 30 1 8
eventually "┌─" "the frame at 30 rows" cols 6 9 10
expect_eq "$(key_column 8 22 | head -n 1)" "Down, Space / Up" "first key at 30 rows"
keys Enter
eventually 0 "no window after Enter" help_shown
expect_eq "$(cols 30 1 8)" " L:   28" "the page at 30 rows after the window"
keys q
expect_eq "$(wait_exit)" 0 "exit code after the help window"
terminal_restored

# --- A book of one section with no output and no program line: no M, P, T or X.
printf '%s\n' '@title Plain' '@output none' 'one' 'two' '[X no colon]' >"$E2E_DIR/plain.quire"
# The marker without a colon names nothing (the binder warns of it): X would pass over it.
"$BIND" "$E2E_DIR/plain.quire" --reader "$UNBOUND" -o "$E2E_DIR/plain" 2>"$E2E_DIR/bind.err" ||
  fail "binding the plain book"
start 80 25 "$E2E_DIR/plain"
wait_for " L: "
keys '?'
wait_for "This help"
expect_eq "$(key_column 7 18 | tr '\n' '|')" \
  "Down, Space / Up|PgDn / PgUp|Home / End|Right / Left|Tab / Shift-Tab|I|Esc|F|R|Alt-C|F1 or ?|Q|" \
  "the plain book's keys"
keys Escape
eventually 0 "no window after Esc" help_shown
expect_screen "one"
keys q
expect_eq "$(wait_exit)" 0 "exit code of the plain book"

finish
