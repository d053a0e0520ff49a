#!/usr/bin/env bash
# A change of size while a question is open: the question follows at once on the new bottom row,
# with what was typed kept; the note for a too small terminal only where it really is too small.
# Usage: resize_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1

start 80 25 "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"

# The find prompt, with text typed before and after the change.
keys f
wait_for "Text to find:"
keys -l "wel"
eventually " Text to find: wel" "the prompt before" cols 25 1 18
tm resize-window -t 0 -x 80 -y 24
eventually " Text to find: wel" "the prompt on the new bottom row" cols 24 1 18
screen | grep -qF "Quire needs" && fail "the too-small note at 80 x 24"
keys -l "come"
eventually " Text to find: welcome" "typing goes on after the change" cols 24 1 22
keys Enter
wait_for "<G>lobal or <L>ocal search?"

# The question, moved by the next change.
tm resize-window -t 0 -x 80 -y 30
eventually " <G>lobal or <L>ocal search? G " "the question on row 30" cols 30 1 31
keys Enter
eventually " L: " "the status bar back after the find" cols 30 1 4

# The information window over the page drawn at the new size.
keys i
wait_for "<I>nfo"
tm resize-window -t 0 -x 80 -y 26
eventually " L: " "the status bar on row 26 under the window" cols 26 1 4
screen | grep -qF "Quire needs" && fail "the too-small note at 80 x 26"
keys x
wait_for "<Q>uit"

# Really too small: the note, and the question back when the terminal grows.
keys f
wait_for "Text to find:"
tm resize-window -t 0 -x 80 -y 20
wait_for "Quire needs at least 80 x 24"
tm resize-window -t 0 -x 80 -y 25
eventually " Text to find: " "the prompt back at 80 x 25" cols 25 1 15
keys Escape
eventually " L: " "the status bar after Esc" cols 25 1 4
keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
finish
