#!/usr/bin/env bash
# The built binder on the built readers, as a shell script would use it.
# Usage: bind_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

# run PROGRAM ARGS... — sets out, err and rc.
run() {
  out=$("$@" </dev/null 2>"$E2E_DIR/err") && rc=0 || rc=$?
  err=$(cat "$E2E_DIR/err")
}

# --- The images both readers carry pass the binder's checks: the unbound reader's built-in one
# and the guide's.
for reader in "$UNBOUND" "$QUIRE"; do
  run "$BIND" --extract "$reader" -o "$E2E_DIR/book.img"
  expect_eq "$rc:$err" "0:" "extracting from $(basename "$reader")"
  run "$BIND" --image "$E2E_DIR/book.img" --reader "$UNBOUND" -o "$E2E_DIR/again"
  expect_eq "$rc:$err" "0:" "binding the image of $(basename "$reader") again"
done

finish
