#!/usr/bin/env bash
# Line moves, pans and colour schemes on a manual page in a real terminal, as TERM=vt100: the
# screen is the one the reader draws whole after a change of size, compared after every key and
# after runs of keys in an order drawn at random (what the writer carries from frame to frame
# builds up only over runs: a change of size starts it afresh).
# Usage: redraw_lines_vt100_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/redraw_lib.sh"
man_page_book "$2" "$3" "$E2E_DIR/manual"

line_runs vt100

finish
