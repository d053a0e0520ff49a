#!/usr/bin/env bash
# Documents as an author finds them: a Markdown file, a man page formatted by groff and a plain
# text, each holding characters of every kind code page 437 lacks and lines with "~" in them, bound
# by the built binder and read in the built reader. Each character is shown by its nearest form and
# warned about once; "~" shows where it is written, T keeps it, and the find finds the words around
# it; --strict refuses the first character that has no form of its own.
# Usage: documents_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
BIND=$2
UNBOUND=$3
command -v groff >/dev/null || { echo "skipped: groff is needed to format the man page" >&2; exit 77; }

TYPOGRAPHIC='It’s “quoted” — and – then… • © ® ™ € no'$'\u00a0''break.'
SCRIPTS="Latin ő ł ą š, Greek πλι πλι, Cyrillic да да, CJK 中, emoji 😀."
# What the screen shows of them. •, π and the no-break space are in code page 437.
TYPOGRAPHIC_SHOWN="It's \"quoted\" -- and - then... • (C) (R) TM EUR no break."
SCRIPTS_SHOWN="Latin o l a s, Greek πli πli, Cyrillic da da, CJK ?, emoji ?."
# Each character code page 437 lacks, in the order the text holds them, and its nearest form: 20,
# as many warnings as the binder writes out before it only counts the rest.
NEAREST_FORMS=("’ '" '“ "' '” "' "— --" "– -" "… ..." "© (C)" "® (R)" "™ TM" "€ EUR"
               "ő o" "ł l" "ą a" "š s" "λ l" "ι i" "д d" "а a" "中 ?" "😀 ?")
# The lines with "~" as the screen shows them; in the Markdown file and the man page the last one
# has a word in bold.
TILDE_LINES=("Add it to ~/.bashrc first." "Then git clone x ~/.pyenv now." "This is ~~struck~~ out."
             "Run setup from ~/.bashrc today.")
CODE_LINE="    echo 'set -o vi' >> ~/.bashrc"

# --- The three documents.
printf '%s\n' "# Characters" "" "## Typographic" "" "$TYPOGRAPHIC" "" "$SCRIPTS" "" "## Tildes" "" \
  "Add it to ~/.bashrc first." "" "Then git clone x ~/.pyenv now." "" "This is ~~struck~~ out." "" \
  "Run **setup** from ~/.bashrc today." "" '```' "echo 'set -o vi' >> ~/.bashrc" '```' \
  >"$E2E_DIR/doc.md"

printf '%s\n' "Characters" "" "$TYPOGRAPHIC" "" "$SCRIPTS" "" "Tildes" "" "${TILDE_LINES[@]}" \
  >"$E2E_DIR/doc.txt"

printf '%s\n' ".TH CHARS 1" ".SH NAME" 'chars \- every kind of character' ".SH TYPOGRAPHIC" \
  "$TYPOGRAPHIC" ".PP" "$SCRIPTS" ".SH TILDES" "Add it to ~/.bashrc first." ".PP" \
  "Then git clone x ~/.pyenv now." ".PP" "This is ~~struck~~ out." ".PP" \
  'Run \fBsetup\fR from ~/.bashrc today.' >"$E2E_DIR/chars.1"
# As man formats a page for a pager: overstrike for bold, the lines 80 columns wide.
groff -k -man -Tutf8 -P-c -rLL=80n "$E2E_DIR/chars.1" >"$E2E_DIR/chars.txt" 2>"$E2E_DIR/groff.err" ||
  fail "groff: $(cat "$E2E_DIR/groff.err")"
grep -q $'s\bse\bet\btu\bup\bp' "$E2E_DIR/chars.txt" || fail "the formatted page has no bold in overstrike"
for line in "$TYPOGRAPHIC" "$SCRIPTS"; do
  grep -qF "$line" "$E2E_DIR/chars.txt" || fail "groff changed the characters: $(cat "$E2E_DIR/chars.txt")"
done
grep -qF "~/.pyenv" "$E2E_DIR/chars.txt" || fail "groff changed the tildes: $(cat "$E2E_DIR/chars.txt")"

# first_place FILE CHARACTER — where the character first stands in the file: line:column, the
# column counted in characters.
first_place() {
  local line text before
  line=$(grep -nF -m 1 -- "$2" "$1" | cut -d: -f1)
  text=$(sed -n "${line}p" "$1")
  before=${text%%"$2"*}
  echo "$line:$((${#before} + 1))"
}

# expected_warnings FILE — one warning for each character code page 437 lacks: where it first
# stands, its nearest form, how often it comes.
expected_warnings() {
  local form c shown quote count times
  for form in "${NEAREST_FORMS[@]}"; do
    c=${form%% *}
    shown=${form#* }
    quote='"'
    [[ $shown == *'"'* ]] && quote="'"
    count=$(grep -oF -- "$c" "$1" | wc -l)
    times="$count times, the first here"
    [ "$count" -eq 1 ] && times=once
    printf "%s:%s: warning: character '%s' (U+%04X) has no code page 437 form: shown as %s (%s)\n" \
      "$1" "$(first_place "$1" "$c")" "$c" "'$c" "$quote$shown$quote" "$times"
  done
}

# shows_row TEXT — some row of the screen is TEXT, but for the blanks that fill it to the edge.
shows_row() {
  screen | sed 's/ *$//' | grep -qxF -- "$1" || { fail "no row shows '$1'"; screen >&2; }
}

# bold_word_shown NAME INDENT — in the row "Run setup from ~/.bashrc today.", which starts after
# INDENT blanks, "setup" looks other than "Run" and "from": its emphasis shows.
bold_word_shown() {
  local n cells run setup from
  n=$(screen | grep -nF "Run setup from ~/.bashrc today." | cut -d: -f1)
  IFS='|' read -ra cells <<<"$(screen_looks | sed -n "${n}p")"
  run=${cells[$2]#R}
  setup=${cells[$2 + 4]#s}
  from=${cells[$2 + 10]#f}
  expect_eq "$run" "$from" "$1: 'Run' and 'from' look the same"
  [ "$setup" != "$run" ] || fail "$1: 'setup' looks as 'Run' does ($run): its emphasis is not shown"
}

# hit_shown TEXT — yes when the screen shows TEXT repainted as a find hit: each of its cells black
# on cyan, however tmux took down how it was written.
hit_shown() {
  local looks="" screen_now i c
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    if [ "$c" == " " ]; then looks+="| 6"; else looks+="|${c}0/6"; fi
  done
  screen_now=$(screen_looks)
  [[ $screen_now == *"${looks#|}|"* ]] && echo yes || echo no
}

# find_words TEXT — F, TEXT, a global search: the hit is repainted on the screen.
find_words() {
  keys f
  wait_for " Text to find: "
  keys -l "$1"
  keys Enter
  wait_for "<G>lobal or <L>ocal search? G"
  keys Enter
  eventually yes "the find of '$1'" hit_shown "$1"
}

# send_to_file NAME — T, the whole book, to the file NAME in the test's folder.
send_to_file() {
  local status
  status=$(row 25)
  keys t
  wait_for "(or Esc) S"
  keys w
  wait_for "Filename to send to:"
  keys -l "$1"
  keys Enter
  eventually "$status" "the status bar back after T" row 25
}

# read_document NAME SOURCE READING INDENT [--from KIND] — binds SOURCE, which the binder reads as
# READING; checks the warnings, the screen, what T writes and the find. INDENT: the blanks before
# each line of text on the screen.
read_document() {
  local name=$1 source=$2 reading=$3 indent=$4 line tilde_lines
  shift 4
  run "$BIND" "$@" "$source" --reader "$UNBOUND" -o "$E2E_DIR/$name"
  expect_eq "$rc" 0 "binding $name"
  expect_eq "$err" "$(expected_warnings "$source")" "the warnings of $name"

  E2E_CWD=$E2E_DIR start 80 25 "$E2E_DIR/$name"
  # A text has no sections, so no menu to open on.
  if [ "$reading" != "a text" ]; then
    wait_for "Select with arrow keys"
    keys Enter
  fi
  wait_for "$TYPOGRAPHIC_SHOWN"
  shows_row "$indent$TYPOGRAPHIC_SHOWN"
  shows_row "$indent$SCRIPTS_SHOWN"
  for line in "${TILDE_LINES[@]}"; do shows_row "$indent$line"; done
  if [ "$reading" != "a text" ]; then bold_word_shown "$name" "${#indent}"; fi
  tilde_lines=$(printf "$indent%s\n" "${TILDE_LINES[@]}")
  if [ "$reading" == "a Markdown file" ]; then
    shows_row "$CODE_LINE"
    tilde_lines+=$'\n'"$CODE_LINE"
  fi

  send_to_file "$name.out"
  expect_eq "$(grep -a '~' "$E2E_DIR/$name.out" | tr -d '\r')" "$tilde_lines" \
    "$name: the lines with '~' T wrote"

  # "~" cannot be typed into the find, but the words on either side of it are found.
  find_words "/.pyenv now"
  find_words "git clone x"
  find_words ".bashrc today"
  keys q
  expect_eq "$(wait_exit)" 0 "$name: exit code"
  terminal_restored

  run "$BIND" --strict "$@" "$source" --reader "$UNBOUND" -o "$E2E_DIR/$name-strict"
  local refusal="character '’' (U+2019) has no code page 437 form"
  expect_eq "$rc:$err" "1:$source:$(first_place "$source" "’"): read as $reading: $refusal" \
    "$name with --strict"
  if [ -e "$E2E_DIR/$name-strict" ]; then fail "$name: a refused book left an output"; fi
}

read_document markdown "$E2E_DIR/doc.md" "a Markdown file" ""
read_document man-page "$E2E_DIR/chars.txt" "a man page" "       " --from man
read_document text "$E2E_DIR/doc.txt" "a text" "" --from text

finish
