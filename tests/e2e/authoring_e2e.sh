#!/usr/bin/env bash
# Books from Markdown, a man page and plain text, bound by the built binder and read in the built
# reader as a person would; a source written back out of a reader binds to the same reader.
# Usage: authoring_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$2
UNBOUND=$3

# The first colour code of row N: a highlighted row starts in another than the text's.
first_colour() { screen_escapes | sed -n "$1p" | grep -o $'\e\\[[0-9;]*m' | head -1; }

# --- A Markdown document with every construct the binder knows.
cat > "$E2E_DIR/notes.md" <<'MARKDOWN'
---
title: Field Notes
packed: yes
---
# Field Notes

These notes are a *Markdown* file bound into a reader with **quire-bind**, and this paragraph is
long enough to be wrapped at the edge of the screen.

## Lists and quotes

- a bullet
- a bullet with `code`
  - a nested one
1. first
2. second

> A quoted line.

## Code and tables

```
code	with	tabs
```

| Tool | Use |
|------|----:|
| quire | reading |
| quire-bind | binding |

See [the guide](http://example.org/guide) and ![a picture](p.png).

---

The end.
MARKDOWN
run "$BIND" "$E2E_DIR/notes.md" --reader "$UNBOUND" -o "$E2E_DIR/notes"
expect_eq "$rc" 0 "binding notes.md"
expect_eq "$out" "$E2E_DIR/notes.md: $(echo "$out" | sed 's/^[^:]*: //')" "the figures on standard output"
echo "$out" | grep -q ' lines, 3 sections; chunks of [0-9]*, 0, 0 and 0 bytes; packed [0-9]* bytes against [0-9]* unpacked' ||
  fail "the figures: $out"
image_line=$(grep -n 'a picture' "$E2E_DIR/notes.md" | cut -d: -f1)
expect_eq "$err" "$E2E_DIR/notes.md:$image_line:49: warning: an image cannot be shown in a book: its text is shown instead" \
  "the one warning"

start 80 25 "$E2E_DIR/notes"
wait_for "Select with arrow keys"
expect_screen "Field Notes"
expect_screen "Lists and quotes"
expect_screen "Code and tables"
keys Down Enter
wait_for "§-Lists and quotes"
expect_eq "$(cols 1 1 11)" "Field Notes" "the title bar"
expect_eq "$(text_row 2)" "Lists and quotes" "the section's heading"
expect_eq "$(cols 3 1 16)" "════════════════" "the rule under it"
expect_eq "$(text_row 5)" "- a bullet" "a bullet"
expect_eq "$(text_row 6)" "- a bullet with \`code\`" "a code span between backticks"
expect_eq "$(text_row 7)" "  - a nested one" "a nested bullet"
expect_eq "$(text_row 10)" "2. second" "a number"
expect_eq "$(text_row 12)" "    A quoted line." "a quote, indented"
# The headings are bold, which the screen shows in the highlight colour; a bullet is plain text.
[ "$(first_colour 2)" != "$(first_colour 5)" ] || fail "the heading is not highlighted"

# The third section: the code block indented, its tabs as eight blanks, the table in frames.
keys m
wait_for "Select with arrow keys"
keys Down Enter
wait_for "§-Code and tables"
expect_eq "$(text_row 5)" "    code        with        tabs" "the code block's tabs"
expect_eq "$(text_row 7)" "┌────────────┬─────────┐" "the table's top"
expect_eq "$(text_row 8)" "│ Tool       │     Use │" "the head row"
expect_eq "$(text_row 9)" "├────────────┼─────────┤" "the rule under the head"
expect_eq "$(text_row 11)" "│ quire-bind │ binding │" "a row"
expect_eq "$(text_row 12)" "└────────────┴─────────┘" "the table's bottom"
expect_eq "$(text_row 14)" "See the guide (http://example.org/guide) and a picture." "a link and an image"
expect_eq "$(cols 16 1 80)" "$(printf '─%.0s' $(seq 1 80))" "a thematic break"

# The find reads the packed text as it reads in the source.
keys Home
keys f
wait_for " Text to find: "
keys -l "wrapped at the edge"
keys Enter
wait_for "<G>lobal or <L>ocal search? G"
keys Enter
wait_for "long enough to be wrapped at the edge of the screen."
keys q
expect_eq "$(wait_exit)" 0 "exit code after the Markdown book"
terminal_restored

# --- The book written back as a source binds to the same reader, byte for byte.
run "$BIND" --extract "$E2E_DIR/notes" --source -o "$E2E_DIR/back.quire"
expect_eq "$rc:$err" "0:" "extracting the source"
run "$BIND" "$E2E_DIR/back.quire" --reader "$UNBOUND" -o "$E2E_DIR/again"
expect_eq "$rc" 0 "binding the source written back"
cmp -s "$E2E_DIR/notes" "$E2E_DIR/again" || fail "the source written back binds to another reader"

# --- With the book on standard output, the figures go to standard error.
"$BIND" "$E2E_DIR/notes.md" --reader "$UNBOUND" -o /dev/stdout >"$E2E_DIR/piped" 2>"$E2E_DIR/err" ||
  fail "binding to standard output"
cmp -s "$E2E_DIR/piped" "$E2E_DIR/notes" || fail "the reader written to standard output differs"
grep -q "^$E2E_DIR/notes.md: [0-9]* lines" "$E2E_DIR/err" || fail "no figures on standard error: $(cat "$E2E_DIR/err")"

# --- A man page as man writes it for a pager, overstrike kept; the binder's own page when man
# has no other here.
page="$E2E_DIR/page.txt"
if ! { command -v man >/dev/null && MANWIDTH=80 MAN_KEEP_FORMATTING=1 man -P cat ls >"$page" 2>/dev/null &&
        [ -s "$page" ]; }; then
  groff -man -Tutf8 -P-c -rcR=1 -rLL=80n "$(dirname "$0")/../../docs/quire-bind.1" >"$page" 2>/dev/null
fi
grep -q $'N\bNA\bAM\bME\bE' "$page" || fail "the formatted page has no overstrike"
run "$BIND" --from man "$page" --set packed=yes --reader "$UNBOUND" -o "$E2E_DIR/page"
expect_eq "$rc" 0 "binding the man page: $err"
start 80 25 "$E2E_DIR/page"
wait_for "Select with arrow keys"
expect_screen "SYNOPSIS"
expect_screen "DESCRIPTION"
keys Enter
wait_for "§-NAME"
expect_eq "$(cols 2 1 4)" "NAME" "the first section's heading"
# NAME is bold in the page, so it is highlighted; the line of text under it is not.
[ "$(first_colour 2)" != "$(first_colour 3)" ] || fail "NAME is not highlighted"
keys q
expect_eq "$(wait_exit)" 0 "exit code after the man page"

# --- Plain text, line for line, form feeds and all.
printf 'Plain text\n\tindented by a tab\n\f\nafter the form feed\n' >"$E2E_DIR/plain.txt"
run "$BIND" --from text "$E2E_DIR/plain.txt" --reader "$UNBOUND" -o "$E2E_DIR/plain"
expect_eq "$rc" 0 "binding plain text: $err"
start 80 25 "$E2E_DIR/plain"
wait_for "after the form feed"
expect_eq "$(cols 1 1 5)" "plain" "the title from the file's name"
expect_eq "$(text_row 3)" "        indented by a tab" "a tab"
expect_eq "$(text_row 5)" "after the form feed" "the line after the form feed"
keys q
expect_eq "$(wait_exit)" 0 "exit code after plain text"

# --- Bad input: one line with its place, status 1, nothing written; a 100 MB file by its size.
printf 'fine\nnot \xc3( fine\n' >"$E2E_DIR/bad.md"
run "$BIND" "$E2E_DIR/bad.md" --reader "$UNBOUND" -o "$E2E_DIR/bad"
expect_eq "$rc:$err" "1:$E2E_DIR/bad.md:2:5: read as a Markdown file: invalid UTF-8" "invalid UTF-8"
[ -e "$E2E_DIR/bad" ] && fail "a refused book left an output"
truncate -s 100M "$E2E_DIR/huge.md"
run "$BIND" "$E2E_DIR/huge.md" --reader "$UNBOUND" -o "$E2E_DIR/huge"
expect_eq "$rc:$err" "1:$E2E_DIR/huge.md: too large for a Markdown file (more than 8388608 bytes)" "100 MB of Markdown"
[ -e "$E2E_DIR/huge" ] && fail "a refused book left an output"

finish
