#!/usr/bin/env bash
# A book for another architecture: the machine's binder takes the cross-built reader with
# --reader, and the bound book, static and stripped, shows its first page under the emulator.
# Usage: cross_book_e2e.sh HOST_QUIRE_BIND CROSS_READER GUIDE_SOURCE
# (QUIRE_EMULATOR: the command that runs the reader; QUIRE_ARCHITECTURE: aarch64, say)
source "$(dirname "$0")/../e2e/lib.sh"
BIND=$1
READER=$2
GUIDE=$3

[ -x "$BIND" ] || { echo "skipped: no binder at $BIND (build the default preset first)"; exit 77; }
read -r -a emulator <<<"${QUIRE_EMULATOR:-}"

"$BIND" "$GUIDE" --reader "$READER" -o "$E2E_DIR/guide" >/dev/null 2>"$E2E_DIR/err" ||
  { fail "binding the guide into the cross-built reader: $(cat "$E2E_DIR/err")"; finish; }
header=$(readelf -h "$E2E_DIR/guide")
case "${QUIRE_ARCHITECTURE:-}" in
  aarch64) grep -q 'Machine:.*AArch64' <<<"$header" || fail "the bound book is not for arm64" ;;
esac
readelf -l "$E2E_DIR/guide" | grep -q 'INTERP' && fail "the bound book asks for a dynamic loader"
readelf -S "$E2E_DIR/guide" | grep -q '\.symtab' && fail "the bound book is not stripped"
"$BIND" --extract "$E2E_DIR/guide" -o "$E2E_DIR/guide.img" || fail "no book in the cross-built book"

start 80 25 "${emulator[@]}" "$E2E_DIR/guide"
wait_for "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"
keys Enter
wait_for " L: "
keys q
expect_eq "$(wait_exit)" 0 "the cross-built book's exit status"
finish
