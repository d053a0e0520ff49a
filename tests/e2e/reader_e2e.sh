#!/usr/bin/env bash
# The reader as a person meets it: started in a real terminal (tmux), read, quit.
# Usage: reader_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

# --- The guide at 80 x 25: the section menu first, then the first page in the guide's colours.
start 80 25 "$QUIRE"
wait_for "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"
expect_screen "Q U I R E"
expect_screen "Welcome to Quire"
keys Escape
wait_for " L:   23"
expect_eq "$(cols 1 1 15)" "The Quire Guide" "title bar"
expect_eq "$(cols 1 65 80)" " <I>nfo, <M>enu " "title bar end"
expect_screen "§-Welcome to Quire"
expect_eq "$(cols 25 1 4)" " L: " "status bar start"
expect_eq "$(cols 25 73 80)" " <Q>uit " "status bar end"
# Scheme 10: bars black on light blue, text white on blue.
screen_escapes | sed -n 25p | grep -q $'\e\\[30;104m\\|\e\\[104;30m\\|\e\\[30m\e\\[104m' ||
  { fail "status bar not black on light blue"; screen_escapes | sed -n 25p | cat -v >&2; }
screen_escapes | sed -n 2p | grep -q $'\e\\[97;44m\\|\e\\[44;97m\\|\e\\[97m\e\\[44m\\|\e\\[44m\e\\[97m' ||
  { fail "text not white on blue"; screen_escapes | sed -n 2p | cat -v >&2; }
keys q
expect_eq "$(wait_exit)" 0 "exit code after q"
terminal_restored
screen | grep -qF "<Q>uit" && fail "the reader's screen is still shown after it ended"

# --- 80 x 50: 48 text rows.
start 80 50 "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   48"
expect_eq "$(cols 50 73 80)" " <Q>uit " "status bar on row 50"
keys q
expect_eq "$(wait_exit)" 0 "exit code at 80 x 50"
terminal_restored

# --- A bad colour argument: the message, nothing else, exit code 0.
for arg in 19 abc -1 1x; do
  out=$("$QUIRE" "$arg" </dev/null; echo "rc=$?")
  expect_eq "$out" $'\nValid colours 0..18\nrc=0' "quire $arg"
done
start 80 25 "$QUIRE" 19
expect_eq "$(wait_exit)" 0 "exit code of quire 19 in a terminal"
expect_screen "Valid colours 0..18"

# --- Too small a terminal: a clear message, no garbage, a non-zero exit. (Standard output that is
# no terminal gets the book's text: cli_e2e.sh.)
start 70 20 "$QUIRE"
rc=$(wait_exit)
[ "$rc" != 0 ] || fail "a 70 x 20 terminal was accepted"
expect_screen "Quire needs at least 80 x 24"
terminal_restored

# --- A book bound from a raw image shows that image; extracting gives the same bytes back.
cat > "$E2E_DIR/tiny.quire" <<'BOOK'
@title Tiny Raw Book
@scheme 0
First line of the tiny book.
Second line.
BOOK
"$BIND" "$E2E_DIR/tiny.quire" --reader "$UNBOUND" -o "$E2E_DIR/tiny" || fail "binding the tiny book"
"$BIND" --extract "$E2E_DIR/tiny" -o "$E2E_DIR/tiny.img" || fail "extracting"
expect_eq "$(stat -c %s "$E2E_DIR/tiny.img")" 294994 "image size"
"$BIND" --image "$E2E_DIR/tiny.img" --reader "$UNBOUND" -o "$E2E_DIR/raw" || fail "binding the raw image"
"$BIND" --extract "$E2E_DIR/raw" -o "$E2E_DIR/raw.img" || fail "extracting again"
cmp -s "$E2E_DIR/tiny.img" "$E2E_DIR/raw.img" || fail "extract did not give back the bound image"
start 80 25 "$E2E_DIR/raw"
wait_for "First line of the tiny book."
expect_eq "$(cols 1 1 13)" "Tiny Raw Book" "title of the raw book"
expect_eq "$(cols 1 65 80)" "         <I>nfo " "title bar without a menu"
keys q
expect_eq "$(wait_exit)" 0 "exit code of the raw book"

finish
