#!/usr/bin/env bash
# Printing through a real print spooler: a CUPS scheduler of the test's own with a raw queue, the
# reader's printer the command "|lp -d QUEUE -o raw"; the bytes that reach the queue's device are
# the stream the reader sent, and the spooler got them as one raw job.
# Usage: print_spooler_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cups_lib.sh"
source "$(dirname "$0")/output_book.sh"
output_book_bind "$2" "$3"
cups_start

start 80 25 env CUPS_SERVER="$CUPS_SERVER" QUIRE_PRINTER="|lp -d $QUEUE -o raw" "$E2E_DIR/book"
wait_for "A bold word."
status=$(row 25)

keys p
print_whole_book h
eventually "$status" "status bar back after printing" row 25
# lp's own words ("request id is ...") never reach the screen.
screen | grep -qF "request id" && fail "the spooler's output on the screen"

cups_wait_job 1 || fail "the job did not come through the spooler"
output_book_print hp >"$E2E_DIR/expected.prn"
cups_expect_captured "$E2E_DIR/expected.prn"
expect_eq "$(cups_jobs | wc -l)" 1 "jobs the spooler printed"
expect_eq "$(cups_job_info "$(cups_jobs)" content-type)" "application/vnd.cups-raw" "the job's type"

keys q
expect_eq "$(wait_exit)" 0 "exit code"
terminal_restored
finish
