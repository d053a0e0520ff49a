#!/usr/bin/env bash
# A stop as a person meets it: the reader started from a shell, stopped with kill -TSTP and with
# Ctrl-Z typed at it, the shell usable meanwhile, and after fg the reader's whole screen back and
# its keys working; in an xterm, alternate scroll off while it is stopped and on again after fg.
# Usage: stop_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1

new_server
tm new-session -d -x 80 -y 25 "env PS1='prompt> ' TERM=tmux-256color bash --norc --noprofile"
wait_for "prompt>"
# The reader is this shell's child: other tests may run readers at the same time.
keys 'echo "shell=$$"' Enter
wait_for "shell="
shell_pid=$(screen | sed -n 's/^shell=\([0-9]*\).*/\1/p' | head -n 1)
keys "$(printf '%q' "$QUIRE")" Enter
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"
pid=$(pgrep -P "$shell_pid" || true)
[ -n "$pid" ] || fail "no reader process"

kill -TSTP "$pid"
wait_for "Stopped"
expect_screen "prompt>"
screen | grep -qF " L:   23" && fail "the reader's screen stayed while it was stopped"
keys "echo still here" Enter
wait_for "still here"

keys "fg" Enter
wait_for " L:   23"
expect_eq "$(cols 1 1 15)" "The Quire Guide" "title bar after fg"
keys PgDn
wait_for " L:   45"
keys q
wait_for "prompt>"

# Ctrl-Z typed at the page, in an xterm: the shell reports the stop, and fg gives the same page
# back whole. The bytes the reader writes are read from the pane.
OUT=$E2E_DIR/pane.out
tm pipe-pane -t 0 -O "cat >> '$OUT'"
keys clear Enter
keys "TERM=xterm-256color $(printf '%q' "$QUIRE")" Enter
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"
keys PgDn
wait_for " L:   45"
page_text() { screen | sed 's/ *$//'; }  # blanks written and cells erased look alike only so
page=$(page_text)
eventually set "alternate scroll while the reader runs" mode_given_back "$OUT" 1007
keys C-z
wait_for "Stopped"
expect_screen "prompt>"
eventually back "alternate scroll while the reader is stopped" mode_given_back "$OUT" 1007
keys "echo after the stop" Enter
wait_for "after the stop"
keys "fg" Enter
eventually "$page" "the page after fg" page_text
eventually set "alternate scroll after fg" mode_given_back "$OUT" 1007
keys Down
wait_for " L:   46"
keys C-c Up  # Ctrl-C is an ordinary key, which does nothing
wait_for " L:   45"
keys q
wait_for "prompt>"
eventually back "alternate scroll after q" mode_given_back "$OUT" 1007
finish
