#!/usr/bin/env bash
# Long runs of page moves on a manual page in a real terminal: the screen is the one the reader
# draws whole after a change of size, compared after every key and after runs of keys (a change of
# size starts the writer afresh, so faults that build up over many frames show only in runs).
# Among them the two faults once seen: a digit of the line number left on a text row after 73 page
# downs, and a second status bar after a line down, a page down and the colour key five times.
# Usage: redraw_paging_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/redraw_lib.sh"
man_page_book "$2" "$3" "$E2E_DIR/manual"

for term in xterm-256color linux; do
  open_manual $term
  run_then_compared "$term: 73 page downs" $(printf 'PgDn %.0s' $(seq 1 73))
  run_then_compared "$term: a line down, a page down and the colour key five times" \
    Home Down PgDn M-c M-c M-c M-c M-c
  random_runs "$term" 4 15 PgDn PgDn PgUp End Home Down M-c
  keys q
  expect_eq "$(wait_exit)" 0 "$term: exit code"
done

# Every key compared on its own, from a fresh start each time.
open_manual xterm-256color
each_compared "$pid" "xterm" PgDn 25
each_compared "$pid" "xterm" M-c 3
each_compared "$pid" "xterm" End 1
each_compared "$pid" "xterm" PgUp 10
each_compared "$pid" "xterm" Home 1
keys q
expect_eq "$(wait_exit)" 0 "xterm: exit code"
finish
