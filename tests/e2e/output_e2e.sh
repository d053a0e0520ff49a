#!/usr/bin/env bash
# Sending and printing as a person would: T to a file and the overwrite question; P to a FIFO
# without a reader and then to one the test reads.
# Usage: output_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/output_book.sh"
output_book_bind "$2" "$3"
mkfifo "$E2E_DIR/printer"

# In the test's folder, so that the file names typed fit the 37-column field wherever TMPDIR is.
E2E_CWD=$E2E_DIR start 80 25 env QUIRE_PRINTER="$E2E_DIR/printer" "$E2E_DIR/book"
wait_for "A bold word."
status=$(row 25)

# T: the whole book to a file.
keys t
wait_for "<W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S"
keys w
wait_for "Filename to send to:"
keys -l "out.txt"
keys Enter
eventually "$status" "status bar back after T" row 25
output_book_file >"$E2E_DIR/expected.txt"
cmp "$E2E_DIR/out.txt" "$E2E_DIR/expected.txt" || fail "the file T wrote"

# T again: the name is offered again, and N keeps the file.
printf 'keep me' >"$E2E_DIR/out.txt"
keys t
wait_for "(or Esc) S"
keys w
wait_for "Filename to send to: out.txt"
keys Enter
wait_for "File already exists, Overwrite? (Y/N) Y"
keys n
eventually "$status" "status bar back after N" row 25
expect_eq "$(cat "$E2E_DIR/out.txt")" "keep me" "the file after N"

# P with nobody reading the FIFO: the answer comes at once.
keys p
wait_for "Printer not ready.  Press Esc."
keys Escape
eventually "$status" "status bar back after the notice" row 25

# P with the test reading the FIFO. The test's shell opens it before P is pressed, so it has a
# reader from then on; cat reads what comes through that descriptor.
exec 3<>"$E2E_DIR/printer"
cat <&3 >"$E2E_DIR/printed" &
reader=$!
keys p
print_whole_book Enter
eventually "$status" "status bar back after printing" row 25
output_book_print epson >"$E2E_DIR/expected.prn"
eventually same "the bytes printed to the FIFO" \
  sh -c "cmp -s '$E2E_DIR/printed' '$E2E_DIR/expected.prn' && echo same || echo differs"
kill "$reader"
wait "$reader" 2>/dev/null || true
exec 3<&-

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
finish
