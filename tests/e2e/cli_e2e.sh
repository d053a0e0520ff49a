#!/usr/bin/env bash
# The command-line conventions: --help and --version without a terminal, the options, the text
# written to a pipe or a file, keys from the terminal under a pipe, a terminal too plain for a
# full screen, and the installed programs and man pages.
# Usage: cli_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3
BUILD_DIR=$(dirname "$QUIRE")

# run PROGRAM ARGS... — with no terminal: stdin from /dev/null, stdout into a pipe. Sets out, err
# and rc.
run() {
  out=$("$@" </dev/null 2>"$E2E_DIR/err" | cat; exit "${PIPESTATUS[0]}") && rc=0 || rc=$?
  err=$(cat "$E2E_DIR/err")
}

# --- --help and --version print, say nothing on stderr and exit 0.
run "$QUIRE" --help
expect_eq "$rc:$err" "0:" "quire --help"
for text in "Usage: quire [SCHEME]" "0 to 18" "--version" "Alt-C" "Q quit" "man quire"; do
  grep -qF -- "$text" <<<"$out" || fail "quire --help lacks '$text'"
done
run "$QUIRE" --version
expect_eq "$rc:$out:$err" "0:quire $QUIRE_VERSION"$'\n'"The whole guide: man quire:" "quire --version"
run "$BIND" --version
expect_eq "$rc:$out:$err" "0:quire-bind $QUIRE_VERSION:" "quire-bind --version"
for help in --help -h; do
  run "$BIND" "$help"
  expect_eq "$rc:$err" "0:" "quire-bind $help"
  grep -qF -- "--version" <<<"$out" || fail "quire-bind $help does not list --version"
done

# --- The small faults once seen, as one table: --help and --version win wherever they stand, the
# first of them when both do; "-o -" is standard output; a message never sends a control byte.
cat > "$E2E_DIR/table.quire" <<'BOOK'
@title Table Book
A line of the table book.
BOOK
cd "$E2E_DIR"
while IFS='|' read -r what expected_rc expected command; do
  eval "run $command"
  eval "expected=\"$expected\""
  expect_eq "$rc" "$expected_rc" "$what: exit status"
  grep -qF -- "$expected" <<<"$out$err" || fail "$what: lacks '$expected' in: $out$err"
  case $out$err in *$'\e'* | *$'\x01'*) fail "$what: a control byte reached the terminal" ;; esac
done <<'TABLE'
--help before another argument|0|Usage: quire [SCHEME]|"$QUIRE" --help x
--help after one|0|Usage: quire [SCHEME]|"$QUIRE" 3 --help
--version before --help|0|quire $QUIRE_VERSION|"$QUIRE" --version --help
--help before --version|0|Usage: quire [SCHEME]|"$QUIRE" --help --version
a --set value with control bytes|2|title=^[[31mred^A|"$BIND" table.quire --set $'title=\e[31mred\x01' -o x
an unknown option with control bytes|2|unknown option --^[|"$BIND" table.quire $'--\e' -o x
TABLE
"$BIND" table.quire --reader "$QUIRE" -o - >"$E2E_DIR/stdout.bin" 2>"$E2E_DIR/err" && rc=0 || rc=$?
expect_eq "$rc" 0 "-o -: exit status"
grep -qaF "Table Book" "$E2E_DIR/stdout.bin" || fail "-o - did not write the bound reader to standard output"
grep -qF "table.quire: " "$E2E_DIR/err" || fail "-o -: the figures are not on standard error"
[ -e "$E2E_DIR/-" ] && fail "-o - wrote a file named -"
# A file-size limit is a write that fails: said, exit 1, and no temporary file left.
mkdir "$E2E_DIR/limited"
(ulimit -f 1000; run "$BIND" table.quire --reader "$QUIRE" -o limited/book
 expect_eq "$rc" 1 "under ulimit -f: exit status"
 expect_eq "$err" "limited/book: cannot write: File too large" "under ulimit -f: the message"
 exit "$E2E_FAILED") || E2E_FAILED=1
expect_eq "$(ls -A "$E2E_DIR/limited")" "" "under ulimit -f: what is left"
cd - >/dev/null

# --- The arguments, as one table: an option the reader does not know is said on standard error
# with the usage, exit 2; anything else that is no scheme number keeps the colour message on
# standard output, exit 0; in each case nothing else is written. (USAGE stands for the usage.)
usage=$'Usage: quire [SCHEME]\n       quire --help | --version'
while IFS='|' read -r arg expected_rc expected_out expected_err; do
  run "$QUIRE" "$arg"
  expected_out=$(printf '%b' "$expected_out")
  expected_err=$(printf '%b' "${expected_err/USAGE/$usage}")
  expect_eq "$rc" "$expected_rc" "quire '$arg': exit status"
  expect_eq "$out" "$expected_out" "quire '$arg': standard output"
  expect_eq "$err" "$expected_err" "quire '$arg': standard error"
done <<'TABLE'
--foo|2||quire: unknown option '--foo'\nUSAGE
--helpx|2||quire: unknown option '--helpx'\nUSAGE
--VERSION|2||quire: unknown option '--VERSION'\nUSAGE
-h|2||quire: unknown option '-h'\nUSAGE
-|2||quire: unknown option '-'\nUSAGE
-1x|2||quire: unknown option '-1x'\nUSAGE
19|0|\nValid colours 0..18|
-1|0|\nValid colours 0..18|
abc|0|\nValid colours 0..18|
1x|0|\nValid colours 0..18|
TABLE
run "$QUIRE" 3 --foo
expect_eq "$rc:$err" "2:quire: unknown option '--foo'"$'\n'"$usage" "an unknown option after a number"

# --- Standard output a pipe or a file: the whole book as text, UTF-8 with LF line ends, exit 0,
# as a pager writes a file it is not showing; the same with standard input a terminal.
guide_source="$(dirname "$0")/../../docs/guide.quire"
guide_lines=$("$BIND" "$guide_source" --reader "$UNBOUND" -o "$E2E_DIR/guide" 2>&1 |
  sed -n 's/^.*guide\.quire: \([0-9]*\) lines.*/\1/p')
"$QUIRE" </dev/null 2>"$E2E_DIR/err" | cat >"$E2E_DIR/piped.txt"
expect_eq "${PIPESTATUS[0]}:$(cat "$E2E_DIR/err")" "0:" "quire | cat: exit status and standard error"
expect_eq "$(head -n 2 "$E2E_DIR/piped.txt")" $'  Welcome to Quire\n  ════════════════' \
  "quire | cat: the first heading"
expect_eq "$(wc -l <"$E2E_DIR/piped.txt")" "$guide_lines" "quire | cat: a line for each line of the guide"
iconv -f UTF-8 -t UTF-8 "$E2E_DIR/piped.txt" >/dev/null || fail "quire | cat: the text is not UTF-8"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$E2E_DIR/piped.txt" &&
  fail "quire | cat: a control byte in the text"
"$QUIRE" </dev/null >"$E2E_DIR/redirected.txt" 2>"$E2E_DIR/err" && rc=0 || rc=$?
expect_eq "$rc:$(cat "$E2E_DIR/err")" "0:" "quire > f: exit status and standard error"
cmp -s "$E2E_DIR/piped.txt" "$E2E_DIR/redirected.txt" || fail "quire > f differs from quire | cat"
start 80 25 bash -c "\"\$0\" > \"\$1\"" "$QUIRE" "$E2E_DIR/from_terminal.txt"
expect_eq "$(wait_exit)" 0 "quire > f from a terminal: exit status"
cmp -s "$E2E_DIR/piped.txt" "$E2E_DIR/from_terminal.txt" || fail "quire > f from a terminal differs"
"$QUIRE" 3 </dev/null | cmp -s - "$E2E_DIR/piped.txt" || fail "a scheme number changed the text"
"$QUIRE" </dev/null >/dev/full 2>"$E2E_DIR/err" && rc=0 || rc=$?
expect_eq "$rc:$(cat "$E2E_DIR/err")" "1:quire: cannot write the text: No space left on device" \
  "quire > /dev/full"
# A bound book's text as its screen shows it: emphasis, page marks and the marks the screen hides
# left out, a stored screen image as its characters, no margin before it.
cat > "$E2E_DIR/marks.quire" <<'BOOK'
@title Marked Book
@margin 1
{b}Bold{/b} and {i}italic{/i}~
-C-Only on the screen.
[X -P:date]Show the date
{x1B}{x4F} Quire {x1B}{x1E}{x18} image
BOOK
"$BIND" "$E2E_DIR/marks.quire" --reader "$UNBOUND" -o "$E2E_DIR/marks" >/dev/null ||
  fail "binding the marked book"
run "$E2E_DIR/marks"
expect_eq "$rc:$out" $'0: Bold and italic\n Only on the screen.\n Show the date\n Quire ↑ image' \
  "the marked book's text"

# --- Standard input a pipe with standard output a terminal: the keys come from the terminal.
start 80 25 bash -c "echo piped | \"\$0\"" "$QUIRE"
wait_for "Select with arrow keys"
keys Escape
wait_for " L:   23"
keys q
expect_eq "$(wait_exit)" 0 "echo | quire: exit status after q"
terminal_restored

# --- A terminal that cannot place its cursor: said on standard error, nothing sent, exit 1.
# (A terminfo entry without cup is the console tests' to show.)
E2E_TERM=dumb start 80 25 bash -c "\"\$0\" 2>\"\$1\"" "$QUIRE" "$E2E_DIR/dumb.err"
expect_eq "$(wait_exit)" 1 "TERM=dumb: exit status"
expect_eq "$(cat "$E2E_DIR/dumb.err")" "quire: this terminal (TERM=dumb) cannot show a full screen" \
  "TERM=dumb: the message"
expect_eq "$(screen | tr -d ' \n')" "" "TERM=dumb: what the terminal shows"
terminal_restored

# --- The install: both programs side by side, both man pages, under DESTDIR and the prefix.
dest="$E2E_DIR/dest"
DESTDIR="$dest" "${QUIRE_CMAKE:-cmake}" --install "$BUILD_DIR" --prefix /opt/quire >/dev/null ||
  fail "cmake --install"
root="$dest/opt/quire"
for program in quire quire-bind; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is not installed as a program"
done
for page in quire.1 quire-bind.1; do
  # Compressed, as Debian keeps man pages.
  [ -f "$root/share/man/man1/$page.gz" ] || fail "share/man/man1/$page.gz is not installed"
  warnings=$(gzip -dc "$root/share/man/man1/$page.gz" | groff -man -ww -z 2>&1) || fail "groff fails on $page"
  expect_eq "$warnings" "" "groff's warnings on $page"
done

# --- The installed quire-bind copies the installed quire beside it (PATH holds no other).
cat > "$E2E_DIR/tiny.quire" <<'BOOK'
@title Installed Book
A line of the installed book.
BOOK
mkdir "$E2E_DIR/empty"
PATH="$E2E_DIR/empty" "$root/bin/quire-bind" "$E2E_DIR/tiny.quire" -o "$E2E_DIR/tiny" ||
  fail "the installed quire-bind did not bind by default"
"$root/bin/quire-bind" --extract "$E2E_DIR/tiny" -o "$E2E_DIR/tiny.img" || fail "extracting"
grep -qaF "Installed Book" "$E2E_DIR/tiny.img" || fail "the bound reader does not hold the tiny book"
"$root/bin/quire-bind" --image "$E2E_DIR/tiny.img" -o "$E2E_DIR/again" || fail "binding the image"
"$root/bin/quire-bind" --extract "$E2E_DIR/again" -o "$E2E_DIR/again.img" || fail "extracting again"
cmp -s "$E2E_DIR/tiny.img" "$E2E_DIR/again.img" || fail "the extracted image did not round-trip"
# A bound book's --help and --version name the book and the Quire reader, not the guide.
cp "$E2E_DIR/tiny" "$E2E_DIR/installed-book"
run "$E2E_DIR/installed-book" --version
expect_eq "$rc:$out" "0:Installed Book, a book in a Quire reader (quire $QUIRE_VERSION)" \
  "the bound book's --version"
run "$E2E_DIR/installed-book" --help
expect_eq "$rc:$(head -n 3 <<<"$out")" \
  $'0:Installed Book, a book in a Quire reader.\n\nUsage: installed-book [SCHEME]' "the bound book's --help"
grep -qF "man quire" <<<"$out" && fail "the bound book's --help points to a guide it does not hold"
run "$E2E_DIR/installed-book" --foo
expect_eq "$rc:$(head -n 1 <<<"$err")" "2:installed-book: unknown option '--foo'" \
  "the bound book's unknown option"

finish
