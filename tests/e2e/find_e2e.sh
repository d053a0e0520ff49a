#!/usr/bin/env bash
# Finding in the guide as a person would: a find, repeats with Enter and R, a failing find; and in
# a book of other languages, letters such as é, ß and ñ typed at the prompt.
# Usage: find_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

start 80 25 "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"

# F, the text in another case, Enter, and Enter again for the default answer G.
keys f
wait_for " Text to find: "
keys -l "SCREEN"
keys Enter
wait_for "<G>lobal or <L>ocal search? G"
keys Enter
# The first hit is line 10 of the book, shown in its own row of the first page.
wait_for "line on the screen, how far"
expect_eq "$(cols 11 1 20)" "  line on the screen" "first hit in row 11"
screen_escapes | sed -n 11p | grep -q $'\e\\[30m\e\\[46mscreen' ||
  { fail "the hit is not repainted black on cyan"; screen_escapes | sed -n 11p | cat -v >&2; }
expect_eq "$(cols 25 1 4)" " L: " "the status bar is back after the find"

# Enter repeats it: the next hit comes into row 12.
keys Enter
wait_for "the screen all three show"
expect_eq "$(cols 12 1 25)" "  the screen all three sh" "second hit in row 12"
# And R repeats it too.
keys r
wait_for "A line can be wider than the screen"
expect_eq "$(cols 12 1 20)" "  A line can be wide" "third hit in row 12"

# A text that is nowhere: the message for a moment, then the bars again, the page unchanged.
page=$(screen | sed -n 2,24p)
keys f
wait_for " Text to find: "
keys -l "zzqqxx"
keys Enter
wait_for "<G>lobal or <L>ocal search?"
keys Enter
wait_for "- Global search unsuccessful -"
wait_for " <Q>uit "
expect_eq "$(screen | sed -n 2,24p)" "$page" "the page after a failed find"

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored

# Typed on a UTF-8 terminal, é, ß and ñ are the book's letters; a character code page 437 lacks
# (€, ł) does nothing at the prompt.
{
  printf '@title Letters\n@section Only\n'
  for text in 'Ein Brief von Michaël.' 'Aus der Hauptstraße.' 'Un año entero.' 'En España.'; do
    for i in $(seq 1 30); do printf 'Filler line %d.\n' "$i"; done
    printf '%s\n' "$text"
  done
} >"$E2E_DIR/letters.quire"
"$BIND" "$E2E_DIR/letters.quire" --reader "$UNBOUND" -o "$E2E_DIR/letters" >/dev/null || fail "binding"
start 80 25 "$E2E_DIR/letters"
wait_for "Filler line 1."
# find TEXT SHOWN HIT — types TEXT at the find's prompt, which then shows SHOWN; the global search
# then shows the line HIT in row 12.
find_text() {
  keys f
  wait_for " Text to find: "
  keys -l "$1"
  wait_for " Text to find: $2"
  keys Enter
  wait_for "<G>lobal or <L>ocal search?"
  keys Enter
  wait_for "$3"
  expect_eq "$(cols 12 1 ${#3})" "$3" "the hit for $2 in row 12"
}
find_text "michaël" "michaël" "Ein Brief von Michaël."
find_text "stra€ße" "straße" "Aus der Hauptstraße."
find_text "añoł" "año" "Un año entero."
find_text "españa" "españa" "En España."
keys q
expect_eq "$(wait_exit)" 0 "exit code of the letters book"
finish
