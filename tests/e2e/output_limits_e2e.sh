#!/usr/bin/env bash
# T and P where the system sets limits: under a file-size limit (ulimit -f) T says "File write
# error" and P drops the run, each file keeping what fitted, and the reader goes on; the terminal
# the reader runs on is never the printer; a printer command that outlives its run is collected
# when it ends, not left a zombie until the next print.
# Usage: output_limits_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/output_book.sh"
big_book_bind "$2" "$3" >/dev/null
output_book_bind "$2" "$3" >/dev/null

# What T writes for the whole big book.
big_book_file() {
  printf '\r\n\r\n'
  sed -n '4,$p' "$E2E_DIR/big.quire" | sed 's/$/\r/'
}

# state_of PID — the process's state letter (Z for a zombie), or "gone".
state_of() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo gone; return; }
  stat=${stat##*) }
  echo "${stat%% *}"
}

# --- A file-size limit of 20 blocks of 1024 bytes ------------------------------------------------
limit=$((20 * 1024))
E2E_CWD=$E2E_DIR start 80 25 bash -c 'ulimit -f 20 && exec env QUIRE_PRINTER="$1" "$2"' limited \
  "$E2E_DIR/printed.prn" "$E2E_DIR/big"
wait_for "Big line 1 "
status=$(row 25)

keys t
wait_for "(or Esc) S"
keys w
wait_for "Filename to send to:"
keys -l "fsize.txt"
keys Enter
wait_for "File write error.  Press Esc."
keys Escape
eventually "$status" "status bar back after the write error" row 25
expect_eq "$(wc -c <"$E2E_DIR/fsize.txt")" "$limit" "the size of the file T kept"
cmp -s "$E2E_DIR/fsize.txt" <(big_book_file | head -c "$limit") ||
  fail "the file T kept is not what was written"

keys p
print_whole_book Enter
eventually "$status" "status bar back after P reached the limit" row 25
expect_eq "$(wc -c <"$E2E_DIR/printed.prn")" "$limit" "the size of the printer's file"
expect_eq "$(head -c 3 "$E2E_DIR/printed.prn" | od -An -tx1 | tr -d ' ')" "1b4342" \
  "the start of the printer's file (Epson's page length)"

keys NPage
eventually "Big line 23    the" "the page after PgDn" cols 2 1 18
keys q
expect_eq "$(wait_exit)" 0 "exit code under the limit"
terminal_restored

# --- The reader's own terminal as the printer ------------------------------------------------------
start 80 25 env QUIRE_PRINTER=/dev/tty "$E2E_DIR/book"
wait_for "A bold word."
before=$(screen)
keys p
wait_for "Printer not ready.  Press Esc."
expect_eq "$(screen | head -n 24)" "$(printf '%s\n' "$before" | head -n 24)" "the page beside the notice"
keys Escape
eventually "$before" "the screen after the notice" screen
keys q
expect_eq "$(wait_exit)" 0 "exit code after /dev/tty"
terminal_restored

# --- A printer command that ends after its run ---------------------------------------------------
printf '#!/bin/sh\necho $$ > "%s"\nexec /bin/sleep 1\n' "$E2E_DIR/sleeper.pid" >"$E2E_DIR/sleeper"
chmod +x "$E2E_DIR/sleeper"
start 80 25 env QUIRE_PRINTER="|$E2E_DIR/sleeper" "$E2E_DIR/book"
wait_for "A bold word."
status=$(row 25)
keys p
print_whole_book Enter
eventually "$status" "status bar back after printing" row 25
for i in $(seq 1 200); do [ -s "$E2E_DIR/sleeper.pid" ] && break; sleep 0.05; done
sleeper=$(cat "$E2E_DIR/sleeper.pid")
# Once it has ended, it is collected while the reader waits for a key.
for i in $(seq 1 200); do
  state=$(state_of "$sleeper")
  [ "$state" = Z ] || [ "$state" = gone ] && break
  sleep 0.05
done
eventually gone "the printer command after its end" state_of "$sleeper"
keys q
expect_eq "$(wait_exit)" 0 "exit code after the command"
terminal_restored
finish
