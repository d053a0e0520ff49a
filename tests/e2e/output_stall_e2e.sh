#!/usr/bin/env bash
# T and P to destinations that stop taking bytes, a FIFO whose reader never reads and a pty whose
# master nobody reads (as a serial or an offline printer behaves): Esc while the write waits
# brings the page back at once; without a key the stall limit (shortened by QUIRE_STALL_MS) ends
# the run, with "File write error" for T; the reader goes on working after each.
# Usage: output_stall_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/output_book.sh"
destination="$(dirname "$0")/stalled_destination.py"
big_book_bind "$2" "$3" >/dev/null

helpers=()
stop_helpers() {
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  cleanup
}
trap stop_helpers EXIT

# until_file FILE — until the helper has written FILE (10 s at most).
until_file() {
  local i
  for i in $(seq 1 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "$1 never came"
  return 1
}

# stalled_fifo NAME — a FIFO in E2E_DIR held open by a reader that never reads.
stalled_fifo() {
  mkfifo "$E2E_DIR/$1"
  python3 "$destination" fifo "$E2E_DIR/$1" "$E2E_DIR/$1.ready" &
  helpers+=($!)
  until_file "$E2E_DIR/$1.ready"
}

# stalled_pty NAME — a pty whose master nobody reads; its terminal's path goes to E2E_DIR/NAME.
stalled_pty() {
  python3 "$destination" pty "$E2E_DIR/$1" &
  helpers+=($!)
  until_file "$E2E_DIR/$1"
}

fullness() { python3 "$destination" full "$1"; }

# send_to NAME — T, the whole book, to the existing E2E_DIR/NAME (overwrite: yes), typed as the
# reader's current directory has it, so that it fits the field wherever TMPDIR is.
send_to() {
  keys t
  wait_for "(or Esc) S"
  keys w
  wait_for "Filename to send to:"
  keys -l "$1"
  keys Enter
  wait_for "File already exists, Overwrite? (Y/N) Y"
  keys y
}

# page_moves — PgDn shows the next page: the reader still works. `status` becomes the status bar
# of the new page.
page_moves() {
  local top=$1 i
  keys NPage
  for i in $(seq 1 200); do
    if [ "$(row 2)" != "$top" ]; then
      settled "$(reader_pid)"
      status=$(row 25)
      return 0
    fi
    sleep 0.05
  done
  fail "PgDn did not move the page"
}

# back_within SECONDS STATUS WHAT — the status bar is back within SECONDS: much sooner than the
# stall limit of 10 seconds would bring it.
back_within() {
  local i
  for i in $(seq 1 $(($1 * 20))); do
    [ "$(row 25)" == "$2" ] && return 0
    sleep 0.05
  done
  fail "$3: the status bar was not back within $1 s"
  screen >&2
}

# --- Esc while the write waits (the stall limit is the usual 10 s) ------------------------------
stalled_fifo fifo
stalled_pty pty
printer=$(cat "$E2E_DIR/pty")
E2E_CWD=$E2E_DIR start 80 25 env QUIRE_PRINTER="$printer" "$E2E_DIR/big"
wait_for "Big line 1 "
status=$(row 25)

send_to fifo
wait_for ". . . sending text to"
eventually full "the FIFO filled by T" fullness "$E2E_DIR/fifo"
keys Escape
back_within 5 "$status" "Esc while T waits"
screen | grep -qF "File write error" && fail "a notice after Esc while T waits"
expect_eq "$(cols 2 1 11)" "Big line 1 " "the page after Esc while T waits"
page_moves "$(row 2)"

keys p
print_whole_book Enter
wait_for "PRINTING (press Esc to cancel)"
eventually full "the pty filled by P" fullness "$printer"
keys Escape
back_within 5 "$status" "Esc while P waits"
page_moves "$(row 2)"

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored

# --- No key: the stall limit ends the run --------------------------------------------------------
stalled_fifo fifo2
stalled_pty pty2
printer=$(cat "$E2E_DIR/pty2")
E2E_CWD=$E2E_DIR start 80 25 env QUIRE_PRINTER="$printer" QUIRE_STALL_MS=300 "$E2E_DIR/big"
wait_for "Big line 1 "
status=$(row 25)

send_to fifo2
wait_for "File write error.  Press Esc."
expect_eq "$(fullness "$E2E_DIR/fifo2")" full "the FIFO after the stall"
keys Escape
eventually "$status" "status bar back after the notice" row 25
page_moves "$(row 2)"

keys p
print_whole_book Enter
eventually "$status" "status bar back after P stalled" row 25
expect_eq "$(fullness "$printer")" full "the pty after the stall"
page_moves "$(row 2)"

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
finish
