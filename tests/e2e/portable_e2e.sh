#!/usr/bin/env bash
# The reader as an author ships it: one static, stripped executable that needs nothing of the
# system it lands on, not even a terminfo database, and whose book survives being stripped again.
# Usage: portable_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

if [ "${QUIRE_SANITIZED:-0}" = 1 ]; then
  echo "skipped: a sanitized reader is linked with the shared sanitizer runtimes, not static"
  exit 77
fi

# --- No shared library, no symbols.
for reader in "$UNBOUND" "$QUIRE"; do
  expect_eq "$(LC_ALL=C ldd "$reader" 2>&1 | sed 's/^[[:space:]]*//')" "not a dynamic executable" \
    "ldd $(basename "$reader")"
  readelf -S "$reader" | grep -q '\.symtab' && fail "$(basename "$reader") is not stripped"
done

# --- A bound book stripped once more (as a packager's tools do) keeps its book.
printf '@title Stripped\nThe first line of a stripped book.\n' >"$E2E_DIR/book.quire"
"$BIND" "$E2E_DIR/book.quire" -o "$E2E_DIR/book" 2>/dev/null
readelf -S "$E2E_DIR/book" | grep -q '\.symtab' && fail "quire-bind wrote a reader with symbols"
"$BIND" --extract "$E2E_DIR/book" -o "$E2E_DIR/before.img"
strip --strip-all -R .comment -R .gnu_debuglink -o "$E2E_DIR/stripped" "$E2E_DIR/book"
"$BIND" --extract "$E2E_DIR/stripped" -o "$E2E_DIR/after.img" || fail "no book found in the stripped book"
cmp -s "$E2E_DIR/before.img" "$E2E_DIR/after.img" || fail "stripping changed the book"
"$BIND" --image "$E2E_DIR/after.img" --reader "$E2E_DIR/stripped" -o "$E2E_DIR/rebound" ||
  fail "the stripped book does not take a book again"
start 80 25 "$E2E_DIR/stripped"
wait_for "The first line of a stripped book."
keys q

# --- In an empty root: a folder holding the book alone, once with a terminfo tree and once without.
# Unprivileged, a user namespace gives the chroot; as root, chroot itself.
in_root=(chroot)
[ "$(id -u)" -ne 0 ] && in_root=(unshare -r chroot)
mkdir "$E2E_DIR/root"
cp "$QUIRE" "$E2E_DIR/root/quire"
if ! "${in_root[@]}" "$E2E_DIR/root" /quire --version >/dev/null 2>&1; then
  echo "skipped: this machine cannot run a program in a folder of its own as the root (${in_root[*]})"
  exit 77
fi

# The guide's first frame is its section menu; with tmux-256color it is drawn in colour.
first_frame_in_root() {
  start 80 25 "${in_root[@]}" "$E2E_DIR/root" /quire
  wait_for "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"
}
colour_sgr=$'\e''\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|38;5;[0-9]+)(;[0-9;]*)?m'
colours_on_screen() { screen_escapes | grep -cE "$colour_sgr" || true; }

# Without any terminfo: the reader's own entries. vt100's says it has no colours; a reader that
# fell back on a terminal it does not know would draw in colour.
first_frame_in_root
[ "$(colours_on_screen)" -gt 0 ] || fail "tmux-256color from the reader's own entry: no colours"
keys q
expect_eq "$(wait_exit)" 0 "exit status without terminfo"
E2E_TERM=vt100 first_frame_in_root
expect_eq "$(colours_on_screen)" 0 "vt100 from the reader's own entry: colours drawn"
keys q

# With the system's tree beside it, from where tinfo looks for it.
for entry in t/tmux-256color v/vt100; do
  source_file=""
  for tree in /usr/share/terminfo /lib/terminfo; do
    [ -z "$source_file" ] && [ -f "$tree/$entry" ] && source_file=$tree/$entry
  done
  [ -n "$source_file" ] || { echo "skipped: no terminfo entry $entry on this machine"; exit 77; }
  mkdir -p "$E2E_DIR/root/usr/share/terminfo/${entry%/*}"
  cp "$source_file" "$E2E_DIR/root/usr/share/terminfo/$entry"
done
first_frame_in_root
[ "$(colours_on_screen)" -gt 0 ] || fail "tmux-256color from the tree: no colours"
keys q
expect_eq "$(wait_exit)" 0 "exit status with terminfo"

finish
