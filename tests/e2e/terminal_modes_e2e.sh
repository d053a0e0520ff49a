#!/usr/bin/env bash
# The terminal's modes and cursor given back as they were found, read from the bytes the reader
# writes to a tmux pane: each mode it sets saved first (XTSAVE) and restored at the end
# (XTRESTORE), none forced off; the cursor's style sent only with a frame that shows the cursor
# (the find's prompt; the closing frame, which shows it as the PC program leaves it) and given back
# as terminfo says, never forced to the default.
# Usage: terminal_modes_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
E=$'\e'

# has FILE TEXT WHAT — FILE holds TEXT.
has() { grep -qaF -- "$2" "$1" || fail "$3: no $(printf '%q' "$2") in the bytes"; }
# lacks FILE TEXT WHAT — FILE does not hold TEXT.
lacks() { ! grep -qaF -- "$2" "$1" || fail "$3: $(printf '%q' "$2") in the bytes"; }
# before FILE FIRST SECOND WHAT — FIRST comes before SECOND.
before() {
  local a b
  a=$(grep -aboF -- "$2" "$1" | head -n 1 | cut -d: -f1)
  b=$(grep -aboF -- "$3" "$1" | head -n 1 | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ] || fail "$4: $(printf '%q' "$2") not before $(printf '%q' "$3")"
}

# start_reader OUT — the reader in an xterm's TERM from a shell, at its first page; the pane's
# bytes in OUT.
start_reader() {
  new_server
  tm new-session -d -x 80 -y 25 "env PS1='prompt> ' bash --norc --noprofile"
  wait_for "prompt>"
  tm pipe-pane -t 0 -O "cat >> '$1'"
  keys "TERM=xterm-256color $(printf '%q' "$QUIRE")" Enter
  wait_for "Select with arrow keys"
  keys Escape
  wait_for " L:   23"
}

# end_reader OUT — q, and the end's bytes in OUT.
end_reader() {
  keys q
  wait_for "prompt>"
  eventually back "the end's bytes" mode_given_back "$1" 1036
}

# --- Reading only.
OUT=$E2E_DIR/reading.out
start_reader "$OUT"
end_reader "$OUT"
for mode in 1036 1007; do
  before "$OUT" "$E[?${mode}s" "$E[?${mode}h" "mode $mode saved before it is set"
  has "$OUT" "$E[?${mode}r" "mode $mode restored at the end"
  lacks "$OUT" "$E[?${mode}l" "mode $mode forced off"
done
has "$OUT" "$E[?1036\$p" "how the terminal has meta sends escape asked"
has "$OUT" "${E}P\$q q$E\\" "the cursor's style asked"
styles=$(grep -aoE $'\e''\[[0-9]* q' "$OUT" | sed 's/\x1b//' | tr '\n' ,)
expect_eq "$styles" "[4 q,[2 q," "the cursor styles sent: the closing frame's, then terminfo's Se"

# --- The find's prompt shows the cursor in the reader's style: given back as terminfo says.
OUT2=$E2E_DIR/find.out
start_reader "$OUT2"
keys f
wait_for "Text to find"
keys Escape
wait_for " L:   23"
end_reader "$OUT2"
has "$OUT2" "$E[4 q" "the reader's cursor style for the prompt"
before "$OUT2" "$E[4 q" "$E[2 q" "the terminal's style (terminfo's Se) given back after the reader's"
lacks "$OUT2" "$E[0 q" "the cursor style forced to the default"
finish
