#!/usr/bin/env bash
# A Markdown document as an author writes one, bound by the built binder and read in tmux: the
# opening under the title, code, a task list, a footnote, a table wider than the screen, and more
# headings than the menu holds; the information window; P and T on without being asked for.
# Usage: markdown_book_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$(realpath "$2")
UNBOUND=$(realpath "$3")

# The screen without the blanks that fill its rows to the edge.
page() { screen | sed 's/ *$//'; }

# expect_page WHAT — the screen shows the rows on standard input, row for row (10 s at most).
expect_page() {
  local expected got i
  expected=$(cat)
  for i in $(seq 1 200); do
    got=$(page)
    [ "$got" == "$expected" ] && return 0
    sleep 0.05
  done
  fail "$1: the screen differs (< expected, > shown)"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") >&2
}

# look ROW COL — how the cell looks without its character: its colours and renditions.
look() {
  local cell
  cell=$(screen_looks | sed -n "$1p" | cut -d'|' -f "$2")
  printf '%s' "${cell:1}"
}

# boxed ROW — the text of a row of the information window, inside its frame and without blanks.
boxed() { cols "$1" 10 70 | sed 's/^ *//; s/ *$//'; }

# The date of the bind comes from SOURCE_DATE_EPOCH, so that the window's last line is known.
export SOURCE_DATE_EPOCH=1700000000
BOUND_ON=$(date -u -d @"$SOURCE_DATE_EPOCH" +%Y-%m-%d)

{
  cat <<'MARKDOWN'
# Handbook

This handbook opens with a preamble, the text before the first section.
Run `make check` before each commit.

```
make -j 8
ctest
```

- [x] done item
- [ ] open item

A ~~struck~~ word and a note.[^1]

| Name | Description | Owner | Status | Notes on the component, written long enough to be wide |
|------|-------------|-------|--------|------|
| parser | reads the markdown input files | alice | stable | a cell long enough to wrap when the table is wider than eighty |
| binder | writes the image | bob | beta | short |

[^1]: The note's text.

MARKDOWN
  for i in $(seq 1 60); do printf '## Topic %d\n\nBody of topic %d.\n\n' "$i" "$i"; done
} >"$E2E_DIR/hand.md"
[ "$(grep '^| parser' "$E2E_DIR/hand.md" | wc -L)" -gt 80 ] || fail "the table is not wider than the screen"

(cd "$E2E_DIR" && "$BIND" hand.md --reader "$UNBOUND" -o hand >out 2>err) ||
  fail "binding: $(cat "$E2E_DIR/err")"
expect_eq "$(cat "$E2E_DIR/err")" "hand.md: warning: 60 headings of level 2, and the section menu holds 56: \
55 of them, spread evenly, start sections, and the others are headings within those" \
  "the warning about the headings"
grep -q '^hand.md: [0-9]* lines, 56 sections;' "$E2E_DIR/out" || fail "the figures: $(cat "$E2E_DIR/out")"

E2E_CWD=$E2E_DIR start 80 25 env QUIRE_PRINTER="$E2E_DIR/printed" ./hand
wait_for "Select with arrow keys"

# The title's section first, for the opening; then 55 of the 60 topics, one in twelve left out.
expect_page "the menu" <<'SCREEN'
┌──────────────────────────────────────────────────────────────────────────────┐
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│           Handbook                Topic 21                Topic 42           │
│           Topic 1                 Topic 22                Topic 43           │
│           Topic 3                 Topic 23                Topic 44           │
│           Topic 4                 Topic 24                Topic 45           │
│           Topic 5                 Topic 25                Topic 46           │
│           Topic 6                 Topic 27                Topic 47           │
│           Topic 7                 Topic 28                Topic 48           │
│           Topic 8                 Topic 29                Topic 49           │
│           Topic 9                 Topic 30                Topic 51           │
│           Topic 10                Topic 31                Topic 52           │
│           Topic 11                Topic 32                Topic 53           │
│           Topic 12                Topic 33                Topic 54           │
│           Topic 13                Topic 34                Topic 55           │
│           Topic 15                Topic 35                Topic 56           │
│           Topic 16                Topic 36                Topic 57           │
│           Topic 17                Topic 37                Topic 58           │
│           Topic 18                Topic 39                Topic 59           │
│           Topic 19                Topic 40                Topic 60           │
│           Topic 20                Topic 41                                   │
└───── Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ──────┘
SCREEN

keys Enter
expect_page "the opening" <<'SCREEN'
Handbook                              §-Handbook                 <I>nfo, <M>enu
Handbook
════════

This handbook opens with a preamble, the text before the first section. Run
`make check` before each commit.

    make -j 8
    ctest

- √ done item
- · open item

A ~~struck~~ word and a note.[1]

┌────────┬────────────────────┬───────┬────────┬───────────────────────────────┐
│ Name   │ Description        │ Owner │ Status │ Notes on the component,       │
│        │                    │       │        │ written long enough to be     │
│        │                    │       │        │ wide                          │
├────────┼────────────────────┼───────┼────────┼───────────────────────────────┤
│ parser │ reads the markdown │ alice │ stable │ a cell long enough to wrap    │
│        │ input files        │       │        │ when the table is wider than  │
│        │                    │       │        │ eighty                        │
├────────┼────────────────────┼───────┼────────┼───────────────────────────────┤
 L:   23   7% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit
SCREEN

# The code block is drawn in a colour of its own, the inline code in the text's.
text_look=$(look 5 1)
[ -n "$text_look" ] || fail "no look for the text"
[ "$(look 8 5)" != "$text_look" ] || fail "the code block looks as the text does: $text_look"
expect_eq "$(look 6 2)" "$text_look" "the inline code"

# The footnote at the end of its section, and a blank row before each heading.
keys PageDown
expect_page "the opening's end" <<'SCREEN'
Handbook                              §-Handbook                 <I>nfo, <M>enu
├────────┼────────────────────┼───────┼────────┼───────────────────────────────┤
│ binder │ writes the image   │ bob   │ beta   │ short                         │
└────────┴────────────────────┴───────┴────────┴───────────────────────────────┘

──────────
[1] The note's text.

Topic 1
═══════

Body of topic 1.

Topic 2
═══════

Body of topic 2.

Topic 3
═══════

Body of topic 3.

Topic 4
 L:   45  14% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit
SCREEN

# A topic left out of the menu is a heading within the section before it.
keys m
wait_for "Select with arrow keys"
keys Down Enter
wait_for "§-Topic 1 "
keys Down Down Down Down Down
eventually "Topic 2" "the heading at the top" text_row 2
expect_eq "$(cols 1 39 48)" "§-Topic 1 " "the section under Topic 2"
keys Down Down Down Down Down
eventually "Topic 3" "the next heading at the top" text_row 2
expect_eq "$(cols 1 39 48)" "§-Topic 3 " "the section of Topic 3"

# The information window: the title, the file's name, the day of the bind.
keys i
wait_for "Bound on"
expect_eq "$(boxed 8)|$(boxed 9)|$(boxed 10)" "Handbook|hand.md|Bound on $BOUND_ON" "the information window"
keys Escape
# The page shows around the window while it is open: the window's own text going tells that the
# Esc was taken (alone, not as Alt with the next key).
info_window() { if screen | grep -qF "Bound on"; then echo open; else echo closed; fi; }
eventually closed "the information window after Esc" info_window
eventually "Topic 3" "the page after the information window" text_row 2

# P and T are offered without --set output: each opens its first question.
status=$(row 25)
expect_eq "$(text_row 25)" " L:   62  19% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit" \
  "the status bar"
keys p
wait_for "<H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E"
keys Escape
eventually "$status" "the status bar after P" row 25
keys t
wait_for "<W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S"
keys Escape
eventually "$status" "the status bar after T" row 25
keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored

# --set output=none takes them away again.
(cd "$E2E_DIR" && "$BIND" hand.md --set output=none --reader "$UNBOUND" -o quiet >/dev/null 2>&1) ||
  fail "binding with --set output=none"
E2E_CWD=$E2E_DIR start 80 25 ./quiet
wait_for "Select with arrow keys"
keys Enter
wait_for "§-Handbook"
expect_eq "$(text_row 25)" " L:   23   7% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat,                     <Q>uit" \
  "the status bar without P and T"
keys q
expect_eq "$(wait_exit)" 0 "exit code without P and T"

finish
