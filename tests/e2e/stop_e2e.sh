#!/usr/bin/env bash
# A stop from outside as a person meets it: the reader started from a shell, stopped with
# kill -TSTP, the shell usable meanwhile, and after fg the reader's whole screen back and its keys
# working.
# Usage: stop_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1

tm kill-server 2>/dev/null || true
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
finish
