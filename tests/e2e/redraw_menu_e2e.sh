#!/usr/bin/env bash
# The section menu of a manual page at 24, 26 and 30 rows in a real terminal, and the pages its
# choices lead to: after every key the screen is the one the reader draws whole after a change of
# size, so the menu ends on the screen's last row, never short of it.
# Usage: redraw_menu_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/redraw_lib.sh"
man_page_book "$2" "$3" "$E2E_DIR/manual"

for rows in 24 26 30; do
  E2E_TERM=xterm-256color start 80 "$rows" "$E2E_DIR/manual"
  wait_for "Select with arrow keys"
  pid=$(reader_pid)
  expect_eq "$(cols "$rows" 1 6)" "└─────" "the menu's frame on row $rows"
  same_as_whole_redraw "$pid" "the menu at $rows rows"
  each_compared "$pid" "the menu at $rows rows" Down 6
  each_compared "$pid" "a section at $rows rows" Enter 1
  each_compared "$pid" "a section at $rows rows" Down 3
  each_compared "$pid" "the menu again at $rows rows" m 1
  each_compared "$pid" "the menu at $rows rows" Up 2
  each_compared "$pid" "the page again at $rows rows" Escape 1
  run_then_compared "the menu and a section at $rows rows" PgDn Down m Down Down Enter Down m Escape
  keys q
  expect_eq "$(wait_exit)" 0 "exit code at $rows rows"
done
finish
