#!/usr/bin/env bash
# Reading the guide as a person would: through the menu to a section, paging, scrolling,
# panning, another colour scheme, the information window, resizing, quitting.
# Usage: navigation_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

start 80 25 "$QUIRE"
wait_for "Select with arrow keys"

# The menu: Down twice and Enter opens the third section at the top of the page.
keys Down Down Enter
wait_for "§-Finding text"
expect_eq "$(cols 2 1 14)" "  Finding text" "first row of the third section"
top=$(cols 25 4 8)

# A page down and back, then one line down: the old row 3 becomes row 2.
keys PageDown
wait_for "§-Finding text"
[ "$(cols 25 4 8)" != "$top" ] || fail "PgDn did not move"
keys PageUp
eventually "$top" "PgUp came back" cols 25 4 8
row3=$(row 3)
keys Down
eventually "$row3" "Down moved the text up by one line" row 2

# Home: the first line of the book.
keys Home
wait_for "§-Welcome to Quire"
expect_eq "$(cols 2 1 18)" "  Welcome to Quire" "Home"

# Panning: Tab shows the left marker, Shift-Tab takes it away.
keys Tab
eventually "«" "left marker after Tab" cols 2 1 1
keys BTab
eventually "  W" "Shift-Tab back" cols 2 1 3

# Alt-C: scheme 11 has its bars black on light grey.
keys M-c
bar_is_black_on_grey() { screen_escapes | sed -n 25p | grep -c $'\e\\[30m\e\\[47m\\|\e\\[30;47m'; }
eventually 1 "status bar black on light grey after Alt-C" bar_is_black_on_grey

# The information window opens over the page and closes on any key.
before=$(screen)
keys i
wait_for "This book: The Quire Guide"
expect_eq "$(cols 6 9 10)" "┌─" "window frame"
keys x
eventually "$before" "the page after the information window" screen

# A burst of typed keys that are no commands changes nothing: once the window opened by the key
# after it has come and gone, the page is as it was.
keys -l "$(printf 'z%.0s' $(seq 1 3000))"
keys i
wait_for "This book: The Quire Guide"
keys x
eventually "$before" "the page after a burst of keys" screen

# A resize: the page is drawn at the new size, the status bar on the new last row.
tm resize-window -t 0 -x 80 -y 40
wait_for " L:   38"
expect_eq "$(cols 40 73 80)" " <Q>uit " "status bar after the resize"
# Too small a terminal gets a note instead of a broken page, and the page comes back with room.
tm resize-window -t 0 -x 70 -y 20
wait_for "Quire needs at least 80 x 24"
tm resize-window -t 0 -x 80 -y 25
wait_for " L:   23"
expect_eq "$(cols 25 73 80)" " <Q>uit " "status bar after growing again"

keys q
expect_eq "$(wait_exit)" 0 "exit code after q"
terminal_restored

# A book of one section: Esc asks before quitting.
cat > "$E2E_DIR/one.quire" <<'BOOK'
@title One Section
@section Only
The only section of this book.
BOOK
"$BIND" "$E2E_DIR/one.quire" --reader "$UNBOUND" -o "$E2E_DIR/one" || fail "binding"
start 80 25 "$E2E_DIR/one"
wait_for "The only section of this book."
status=$(row 25)
keys Escape
wait_for "Quit? (Y/N) Y"
keys n
eventually "$status" "status bar back after N" row 25
keys Escape
wait_for "Quit? (Y/N) Y"
keys Escape
eventually "$status" "status bar back after Esc" row 25
keys Escape
wait_for "Quit? (Y/N) Y"
keys y
expect_eq "$(wait_exit)" 0 "exit code after Y"
terminal_restored

finish
