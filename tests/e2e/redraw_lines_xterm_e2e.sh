#!/usr/bin/env bash
# Line moves, pans and colour schemes on a manual page in a real terminal, as TERM=xterm-256color: the
# screen is the one the reader draws whole after a change of size, compared after every key and
# after runs of keys in an order drawn at random (what the writer carries from frame to frame
# builds up only over runs: a change of size starts it afresh).
# Usage: redraw_lines_xterm_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/redraw_lib.sh"
man_page_book "$2" "$3" "$E2E_DIR/manual"

line_runs xterm-256color

# Every colour scheme, each compared.
open_manual xterm-256color
each_compared "$pid" "the colour schemes" M-c 19
keys q
expect_eq "$(wait_exit)" 0 "exit code after the schemes"

finish
