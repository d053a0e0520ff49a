#!/usr/bin/env bash
# What the reader asks of an xterm-like terminal for its input, and gives back, as a person meets
# it: alternate scroll on while it runs and off around a program, a stop and after q; a program that turns
# mouse reporting, paste markers and focus events on and dies leaves none of them on once the
# reader is back; mouse reports that arrive at the page change nothing. tmux itself does not keep
# mode 1007, so the bytes the reader writes are read from the pane.
# Usage: input_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$2
UNBOUND=$3
D=$E2E_DIR
OUT=$D/pane.out
# The reader runs in the test's folder and the book names its program there: a marker's command
# has at most 80 characters, wherever TMPDIR puts the folder.
E2E_CWD=$D

printf '#!/bin/sh\nprintf "\\033[?1000h\\033[?1006h\\033[?2004h\\033[?1004h the mouse is on"\nkill -9 $$\n' \
  >"$D/mouse.sh"
chmod +x "$D/mouse.sh"
{
  printf '@title Input\n@section Only\nA page with one program:\n'
  printf '[X:./mouse.sh]A program that leaves the mouse on\n'
  for i in $(seq 1 40); do printf 'Line %d of the page, long enough to pan by a column or two.\n' "$i"; done
} >"$D/book.quire"
"$BIND" "$D/book.quire" --reader "$UNBOUND" -o "$D/book" || fail "binding"

pane() { tm display -p -t 0 "$1"; }
# The screen without trailing blanks: blanks written and cells erased look alike only so.
page_text() { screen | sed 's/ *$//'; }
mouse_flags() { pane '#{mouse_any_flag}#{mouse_standard_flag}#{mouse_button_flag}#{mouse_sgr_flag}'; }

# The reader starts once the pane's output is captured, so that its start bytes are seen too.
E2E_TERM=xterm-256color start 80 25 \
  sh -c 'until [ -e "$1" ]; do sleep 0.02; done; exec "$2"' sh "$D/go" "$D/book"
tm pipe-pane -t 0 -O "cat >> '$OUT'"
touch "$D/go"
wait_for "A page with one program"
eventually set "alternate scroll while the reader runs" mode_given_back "$OUT" 1007
for mode in 9 1000 1002 1003 1006 2004 1004; do
  eventually l "mode $mode at the start" last_mode "$OUT" $mode
done
page=$(page_text)

# Mouse reports typed at the page, X10 and SGR: no key. (The blank of the X10 report would move
# the text a line.)
tm send-keys -t 0 -l $'\e[M !!'
tm send-keys -t 0 -l $'\e[<0;10;5M'
keys Right
wait_for "«ne 1 of the page"
keys Left
eventually "$page" "the page after mouse reports and a pan back" page_text

# A program that turns the mouse on and dies: while its screen stays, the wheel is the terminal's
# own and the mouse is the program's; once the reader is back, the mouse is off and the wheel is
# the reader's again.
keys x
wait_for "Press any key to return to text viewer"
expect_screen "the mouse is on"
eventually back "alternate scroll while the program runs" mode_given_back "$OUT" 1007
expect_eq "$(mouse_flags)" 1101 "the mouse flags the program left"
keys Space
eventually "$page" "the page after the program" page_text
eventually 0000 "the mouse flags after the program" mouse_flags
eventually set "alternate scroll after the program" mode_given_back "$OUT" 1007
eventually l "paste markers after the program" last_mode "$OUT" 2004
eventually l "focus events after the program" last_mode "$OUT" 1004

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
eventually back "alternate scroll after q" mode_given_back "$OUT" 1007
expect_eq "$(mouse_flags)" 0000 "the mouse flags after q"
grep -qaF $'\e[?2026$p' "$OUT" || fail "no question for synchronized output"

# A stop: the reader run from an interactive shell, whose job control stops it; alternate scroll
# is off while the shell has the terminal and on again after fg.
OUT2=$D/pane2.out
new_server
tm new-session -d -x 80 -y 25 -c "$D" "env PS1='prompt> ' TERM=xterm-256color bash --norc --noprofile"
wait_for "prompt>"
tm pipe-pane -t 0 -O "cat >> '$OUT2'"
keys "$(printf '%q' "$D/book")" Enter
wait_for "A page with one program"
eventually set "alternate scroll before the stop" mode_given_back "$OUT2" 1007
keys C-z
wait_for "Stopped"
eventually back "alternate scroll while stopped" mode_given_back "$OUT2" 1007
keys "fg" Enter
wait_for "A page with one program"
eventually set "alternate scroll after fg" mode_given_back "$OUT2" 1007
keys q
wait_for "prompt>"
eventually back "alternate scroll after q from the shell" mode_given_back "$OUT2" 1007
finish
