#!/usr/bin/env bash
# Programs named in the book, run as a person would run them: the choice among a page's program
# lines, a program that prints and exits with the return message over its output, -P returning
# at once, a program that is not there, Ctrl-C ending a long program and not the reader, the
# terminal in its normal modes while a program runs (also one that leaves it raw on the alternate
# screen), the book area out of memory while a program runs, and no swap file left behind, also
# when the reader is ended by SIGTERM while a program runs (which ends the program too), and a
# program planted in the current directory never taken for one named without "/".
# Usage: programs_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$2
UNBOUND=$3
D=$E2E_DIR
mkdir -p "$D/tmp"
# The reader runs in the test's folder and the book names its programs there: a marker's command
# has at most 80 characters, wherever TMPDIR puts the folder.
E2E_CWD=$D
# The book area a swapped run moves out: 32 bytes of marker and the 294994-byte image, in whole
# pages.
REGION=299008

script() {
  printf '#!/bin/sh\n%s\n' "$2" >"$D/$1"
  chmod +x "$D/$1"
}
script hello.sh 'stty -g > "'"$D"'/stty.during"; echo "hello from the program: $1 $2 ($# words)"'
script quick.sh 'echo quick > "'"$D"'/quick.out"'
script long.sh 'echo "long program running"; exec sleep 60'
script rss.sh 'grep "^Anonymous" /proc/$PPID/smaps_rollup > "'"$D"'/rss.during"; echo $PPID > "'"$D"'/reader.pid"; ls "$TMPDIR" > "'"$D"'/swap.seen"'
script modes.sh 'stty raw -echo; printf "\033[?1049h\033[2J left raw on the alternate screen"'
script stay.sh 'echo $PPID > "'"$D"'/reader.pid"; echo $$ > "'"$D"'/program.pid"; ls "$TMPDIR" > "'"$D"'/swap.seen"; exec sleep 60'

cat >"$D/book.quire" <<BOOK
@title Programs
@section Only
Programs on this page:
[X:./hello.sh greet   world]Say hello
[X -P:./quick.sh]Quick, without a pause
[X:./nowhere]A program that is not there
[X:./long.sh]A long program
[X:./rss.sh]Memory while a program runs
[X:./modes.sh]A program that leaves the terminal raw
The last line.
BOOK
"$BIND" "$D/book.quire" --reader "$UNBOUND" -o "$D/book" || fail "binding"

upper() { printf '%s' "$1" | tr a-z A-Z; }
# choose N: X, then Down N-1 times, then Enter.
choose() {
  keys x
  wait_for "Select program to execute with arrow keys, Press Enter or X to execute, or Esc"
  local i
  for ((i = 1; i < $1; i++)); do keys Down; done
  keys Enter
}
pane() { tm display -p -t 0 "$1"; }
file_of() { cat "$1" 2>/dev/null || true; }

start 80 25 env TMPDIR="$D/tmp" "$D/book"
wait_for "Say hello"
page=$(screen)

# Esc at the choice runs nothing and gives the page back.
keys x
wait_for "Select program to execute"
keys Escape
eventually "$page" "the page after Esc" screen

# The first line: the program's output under "Executing" and the name, the return message over
# it, the terminal in the modes found at start while it ran.
choose 1
wait_for "hello from the program: greet world (2 words)"
wait_for "Press any key to return to text viewer"
expect_eq "$(row 1)" "Executing $(upper ./hello.sh)" "the first row while the program ran"
expect_eq "$(pane '#{alternate_on}')" 0 "the main screen while the program ran"
cmp -s "$D/stty-before" "$D/stty.during" || fail "the program did not get the terminal's own modes"
keys Space
eventually "$page" "the page after the program" screen

# Up from the first line is the last: the keys go round the page's program lines.
keys x
wait_for "Select program to execute"
keys Up Down Down  # from the first up to the sixth, then down round to the first and the second
keys Enter
eventually "quick" "the -P program ran" file_of "$D/quick.out"
eventually "$page" "the page right after -P" screen

# A program that is not there.
choose 3
wait_for "$(upper ./nowhere) not found.  Press any key."
keys Space
eventually "$page" "the page after the message" screen

# Ctrl-C ends the long program, not the reader.
choose 4
wait_for "long program running"
expect_eq "$(pane '#{cursor_flag}')" 1 "the cursor shown for the program"
keys C-c
wait_for "Press any key to return to text viewer"
keys Space
eventually "$page" "the page after Ctrl-C" screen

# The book area is out of memory while a program runs, in a swap file in TMPDIR.
choose 5
wait_for "Press any key to return to text viewer"
keys Space
eventually "$page" "the page after the memory program" screen
pid=$(cat "$D/reader.pid")
during=$(awk '{print $2}' "$D/rss.during")
after=$(awk '/^Anonymous/ {print $2}' "/proc/$pid/smaps_rollup")
[ $(((after - during) * 1024)) -ge $((REGION - 4096)) ] ||
  fail "anonymous memory while the program ran: ${during} kB, after: ${after} kB"
grep -q '^qxswap1\.\$\$\$$' "$D/swap.seen" || fail "no swap file while the program ran: $(cat "$D/swap.seen")"
expect_eq "$(ls "$D/tmp")" "" "swap files after the run"

# A program that leaves the terminal raw on the alternate screen: the reader's screen comes back
# whole, and at the end the terminal as it was found.
choose 6
wait_for "Press any key to return to text viewer"
keys Space
eventually "$page" "the page after the raw program" screen
keys Right  # the reader's keys work again
wait_for "«ograms on this page:"
keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
expect_eq "$(ls "$D/tmp")" "" "swap files after q"


# SIGTERM while a program runs: the break end, and the swap file is removed.
cat >"$D/stay.quire" <<BOOK
@title Stay
@section Only
[X:./stay.sh]Stay a while
BOOK
"$BIND" "$D/stay.quire" --reader "$UNBOUND" -o "$D/stay" || fail "binding"
rm -f "$D/reader.pid" "$D/swap.seen"
start 80 25 env TMPDIR="$D/tmp" "$D/stay"
wait_for "Stay a while"
keys x
eventually 1 "the program started" sh -c "[ -s '$D/swap.seen' ] && echo 1 || true"
grep -q '^qxswap1\.\$\$\$$' "$D/swap.seen" || fail "no swap file while the program ran"
kill -TERM "$(cat "$D/reader.pid")"
expect_eq "$(wait_exit)" 255 "exit code after SIGTERM"
expect_eq "$(ls "$D/tmp")" "" "swap files after SIGTERM"
terminal_restored
# The program got the signal too, and did not outlive the reader.
alive() { kill -0 "$(cat "$D/program.pid")" 2>/dev/null && echo alive || echo gone; }
eventually gone "the program after SIGTERM to the reader" alive

# What the shell's screen shows once the reader has ended after a program: the program's output,
# never the reader's return message.
cat >"$D/hello.quire" <<BOOK
@title Hello
[X:./hello.sh once]Say hello once
BOOK
"$BIND" "$D/hello.quire" --reader "$UNBOUND" -o "$D/hello" || fail "binding"
start 80 25 env TMPDIR="$D/tmp" "$D/hello"
wait_for "Say hello once"
keys x
wait_for "Press any key to return to text viewer"
keys Space
wait_for "Say hello once"
keys q
expect_eq "$(wait_exit)" 0 "exit code after the hello"
expect_screen "hello from the program: once"
screen | grep -qF "Press any key to return" && fail "the return message stayed on the shell's screen"

# A name without "/" is looked for along PATH only: an executable "date" planted in the current
# directory does not run in place of the system's; "./date" names the one beside the reader.
mkdir -p "$D/downloads"
printf '#!/bin/sh\necho planted > "%s/planted.out"\n' "$D" >"$D/downloads/date"
chmod +x "$D/downloads/date"
cat >"$D/date.quire" <<BOOK
@title Dates
@section Only
[X -P:date +%Y-system]The system's date
[X -P:./date]The one in this folder
BOOK
"$BIND" "$D/date.quire" --reader "$UNBOUND" -o "$D/dates" || fail "binding"
start 80 25 sh -c 'cd "$1" && exec "$2"' sh "$D/downloads" "$D/dates"
wait_for "The system's date"
keys x
wait_for "Select program to execute"
keys Enter
wait_for "The system's date"
eventually " L: " "the page after the system's date" cols 25 1 4
[ -e "$D/planted.out" ] && fail "the date in the current directory ran for [X:date]"
keys x
wait_for "Select program to execute"
keys Down Enter
eventually planted "the date beside the reader for [X:./date]" sh -c "cat '$D/planted.out' 2>/dev/null || true"
keys q
expect_eq "$(wait_exit)" 0 "exit code after the dates"
finish
