#!/usr/bin/env bash
# The binder's command line as an author uses it: the reading each kind of file gets without
# --from, refusals that name the reading, --view on this terminal leaving no file behind at any
# end, and several files to one book.
# Usage: bind_sources_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$(realpath "$2")
UNBOUND=$(realpath "$3")
cd "$E2E_DIR"

# The screen's first rows without the blanks that fill them to the edge.
first_rows() { screen | sed 's/ *$//' | head -n "$1"; }

# --- Sources of every kind. A man page of the test's own, formatted as man formats one for a
# pager: in overstrike, and in SGR escapes.
cat >tiny.1 <<'ROFF'
.TH TINY 1 2024-01-01 "tiny 1.0" "User Commands"
.SH NAME
tiny \- a page of the test's own
.SH DESCRIPTION
\fBtiny\fR reads \fInothing\fR.
ROFF
groff -man -Tutf8 -P-c -rcR=1 -rLL=80n tiny.1 >page.txt 2>/dev/null
grep -q $'N\bNA\bAM\bME\bE' page.txt || fail "the formatted page has no overstrike"
cp page.txt tinypage
# Debian's groff writes overstrike unless GROFF_SGR is set.
GROFF_SGR=1 groff -man -Tutf8 -rcR=1 -rLL=80n tiny.1 >sgrpage 2>/dev/null
grep -q $'\e\\[1mNAME' sgrpage || fail "the formatted page has no SGR escapes"
printf '# Heading\n\nSome *text*.\n' >notes.md
cp notes.md notes.markdown
printf '@title Source Book\n@section One\nA {b}line{/b} of the source.\n' >book.quire
cp book.quire source-notes
printf 'Costs {about} ten.\n# not a heading\n' >plain

# A title bar of the title alone, as a book without sections has.
bar() { printf '%-73s<I>nfo' "$1"; }
MARKDOWN_ROWS="$(bar Heading)"$'\nHeading\n═══════\n\nSome text.'
SOURCE_ROWS="$(printf '%-40s§-%-23s%s' 'Source Book' One '<I>nfo, <M>enu')"$'\nA line of the source.'
MAN_ROWS=$'TINY(1)                             §-NAME                       <I>nfo, <M>enu
NAME
       tiny - a page of the test\'s own
DESCRIPTION
       tiny reads nothing.'
PLAIN_ROWS="$(bar plain)"$'\nCosts {about} ten.\n# not a heading'
# FILE|THE FIGURES' LINES AND SECTIONS|THE FIRST ROWS OF THE BOOK (after Enter where a menu opens first)
while IFS='|' read -r file figures menu rows <&3; do
  out=$("$BIND" "$file" --reader "$UNBOUND" -o "book-$file" 2>err) ||
    { fail "binding $file: $(cat err)"; continue; }
  expect_eq "${out%%;*}" "$file: $figures" "the figures of $file"
  expect_eq "$(cat err)" "" "the warnings of $file"
  start 80 25 "./book-$file"
  if [ "$menu" == menu ]; then
    wait_for "Select with arrow keys"
    keys Enter
  fi
  eventually "${!rows}" "the first rows of $file" first_rows "$(printf '%s\n' "${!rows}" | wc -l)"
  keys q
  expect_eq "$(wait_exit)" 0 "exit code after $file"
done 3<<'CASES'
notes.md|4 lines, 0 sections|text|MARKDOWN_ROWS
notes.markdown|4 lines, 0 sections|text|MARKDOWN_ROWS
book.quire|1 line, 1 section|text|SOURCE_ROWS
source-notes|1 line, 1 section|text|SOURCE_ROWS
page.txt|4 lines, 2 sections|menu|MAN_ROWS
tinypage|4 lines, 2 sections|menu|MAN_ROWS
sgrpage|4 lines, 2 sections|menu|MAN_ROWS
plain|2 lines, 0 sections|text|PLAIN_ROWS
CASES

# --- A refusal names the reading it tried; nothing is written.
printf 'ok\nnot \xc3( fine\n' >bad.md
cp bad.md bad.quire
cp bad.md bad-plain
{ cat page.txt; printf 'not \xc3( fine\n'; } >bad-page.txt
page_line=$(($(wc -l <page.txt) + 1))
while IFS='|' read -r file refusal <&3; do
  "$BIND" "$file" --reader "$UNBOUND" -o "book-$file" >/dev/null 2>err && rc=0 || rc=$?
  expect_eq "$rc:$(cat err)" "1:$file:${refusal/LINE/$page_line}" "refusing $file"
  [ -e "book-$file" ] && fail "refusing $file left a book"
done 3<<'CASES'
bad.md|2:5: read as a Markdown file: invalid UTF-8
bad.quire|2:5: read as a book source: invalid UTF-8
bad-page.txt|LINE:5: read as a man page: invalid UTF-8
CASES

# A text from before UTF-8 is read as Windows-1252 rather than refused.
"$BIND" bad-plain --reader "$UNBOUND" -o book-bad-plain >/dev/null 2>err && rc=0 || rc=$?
expect_eq "$rc:$(head -n 1 err)" \
  "0:bad-plain:2:5: warning: not UTF-8 from here on: the text is read as Windows-1252 (Latin-1)" \
  "a text that is not UTF-8"

# --- --view: the book on this terminal from a reader in a private folder under TMPDIR, the
# binder's exit the reader's, and the folder gone at every end.
mkdir tmp
view() { start 80 25 env TMPDIR="$E2E_DIR/tmp" "$BIND" --view --reader "$UNBOUND" "$@"; }
# viewer_pid — the reader the binder started.
viewer_pid() { pgrep -P "$(reader_pid)" | head -n 1; }
tmp_files() { find tmp -mindepth 1 | sort | tr '\n' ' '; }

view notes.md
wait_for "Some text."
view_folder=$(tmp_files)
[[ "$view_folder" =~ ^tmp/quire-view-[^/]*\ tmp/quire-view-[^/]*/book\ $ ]] ||
  fail "the reader's folder under TMPDIR: '$view_folder'"
expect_eq "$(screen | grep -c 'notes.md:')" 0 "figures on the screen of a view"
keys q
expect_eq "$(wait_exit)" 0 "the exit code of a view ended by q"
terminal_restored
expect_eq "$(tmp_files)" "" "the files left after q"

# SIGTERM to the binder goes on to the reader, which gives the terminal back; then the binder
# ends by it too.
view page.txt
wait_for "Select with arrow keys"
kill -TERM "$(reader_pid)"
expect_eq "$(wait_exit)" 143 "the exit code after SIGTERM"
terminal_restored
expect_eq "$(tmp_files)" "" "the files left after SIGTERM"

# A reader that dies is the binder's status: 128 and the signal.
view notes.md
wait_for "Some text."
kill -KILL "$(viewer_pid)"
expect_eq "$(wait_exit)" 137 "the exit code after the reader was killed"
expect_eq "$(tmp_files)" "" "the files left after the reader was killed"

# And one that refuses to start: its message, and its status.
start 60 20 env TMPDIR="$E2E_DIR/tmp" "$BIND" --view --reader "$UNBOUND" notes.md
expect_eq "$(wait_exit)" 1 "the exit code of a reader on a small terminal"
# The reader names itself by its file, "book" in the private folder.
expect_screen "book: the terminal is 60 x 20"
expect_eq "$(tmp_files)" "" "the files left after the reader refused"

# --- Three sources to one book: a section for each file, its own sections where they fit.
printf '# Alpha\n\nalpha text\n' >a.md
printf '# Beta\n\nbeta text\n\n## Beta one\n\nmore\n' >b.md
printf 'gamma text\n' >c.txt
out=$("$BIND" a.md b.md c.txt --reader "$UNBOUND" -o three 2>err) || fail "binding three sources: $(cat err)"
expect_eq "${out%%;*}" "a.md, b.md, c.txt: 16 lines, 4 sections" "the figures of three sources"
start 80 25 ./three
wait_for "Select with arrow keys"
expect_eq "$(screen | sed -n "12,15p" | sed 's/^│ *//; s/ *│$//' | tr '\n' '|')" "Alpha|Beta|Beta one|c|" \
  "the menu"
keys Enter
eventually "$(printf '%s\n' "$(printf '%-38s§-%-25s%s' Alpha Alpha '<I>nfo, <M>enu')" Alpha \
  ═════ "" "alpha text" "" Beta ════ "" "beta text" "" "Beta one" ════════ "" more "" "gamma text")" \
  "the three files in a row" first_rows 17
keys q
expect_eq "$(wait_exit)" 0 "exit code after three sources"

finish
