#!/usr/bin/env bash
# The built binder on the built readers, as a shell script would use it.
# Usage: bind_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
UNBOUND=$3

# --- The images both readers carry pass the binder's checks: the unbound reader's built-in one
# and the guide's.
for reader in "$UNBOUND" "$QUIRE"; do
  run "$BIND" --extract "$reader" -o "$E2E_DIR/book.img"
  expect_eq "$rc:$err" "0:" "extracting from $(basename "$reader")"
  run "$BIND" --image "$E2E_DIR/book.img" --reader "$UNBOUND" -o "$E2E_DIR/again"
  expect_eq "$rc:$err" "0:" "binding the image of $(basename "$reader") again"
done

# --- An output named through /proc, as /dev/stdout is: the link is followed to the pipe, and the
# pipe is written into. (A link of the test's own stands for /dev/stdout, so that a binder that got
# this wrong replaces only that.)
ln -s /proc/self/fd/1 "$E2E_DIR/stdout"
"$BIND" --extract "$QUIRE" -o "$E2E_DIR/book.img"
"$BIND" --extract "$QUIRE" -o "$E2E_DIR/stdout" 2>"$E2E_DIR/err" | cmp -s - "$E2E_DIR/book.img" ||
  fail "the image written to a pipe through /proc/self/fd/1 differs: $(cat "$E2E_DIR/err")"
[ -L "$E2E_DIR/stdout" ] || fail "the link to /proc/self/fd/1 was replaced"
# A reader that stops early: the binder says so and fails, instead of dying of SIGPIPE.
rc=$( ("$BIND" --extract "$QUIRE" -o "$E2E_DIR/stdout" 2>"$E2E_DIR/err"; echo $? >"$E2E_DIR/rc") | head -c 1 >/dev/null
  cat "$E2E_DIR/rc")
expect_eq "$rc:$(cat "$E2E_DIR/err")" "1:$E2E_DIR/stdout: cannot write: Broken pipe" "a pipe closed early"

# --- An input that never ends is refused with one line and status 1, not an abort.
run "$BIND" --image /dev/zero --reader "$UNBOUND" -o "$E2E_DIR/out"
expect_eq "$rc:$err" "1:/dev/zero: not a book image: more than 294994 bytes (a book image has exactly 294994)" \
  "--image /dev/zero"
[ -e "$E2E_DIR/out" ] && fail "--image /dev/zero left an output"

# --- Running out of memory, too, is one line and status 1. The sanitizers' runtime cannot start
# under such a limit.
if [ "${QUIRE_SANITIZED:-0}" != 1 ]; then
  out=$( (ulimit -v 60000 && exec "$BIND" --extract /dev/zero -o "$E2E_DIR/out") 2>&1 >/dev/null) && rc=0 || rc=$?
  expect_eq "$rc:$out" "1:quire-bind: out of memory" "--extract /dev/zero in 60 MB"
fi

finish
