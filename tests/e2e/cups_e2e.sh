#!/usr/bin/env bash
# The printing harness (cups_lib.sh) itself: a private CUPS scheduler takes raw jobs from plain
# `lp`, named files and standard input alike, from this shell and from a tmux pane, and its
# device gets exactly the bytes sent, job by job and in order; lost jobs and time-outs are
# reported; the scheduler and its folder are gone when a test ends, however it ends; where no
# scheduler can run the test is skipped, or fails where one is required.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/cups_lib.sh"

# make_sample FILE [SEED] — a few KB holding every byte value, NUL, ESC, form feeds, CR LF and
# bytes from 0x80 up; SEED varies the text so that two samples differ.
make_sample() {
  local out=$1 seed=${2:-0} i o up="" down="" page
  for ((i = 0; i < 256; i++)); do
    printf -v o '%03o' "$i"
    up+="\\$o"
    printf -v o '%03o' $((255 - i))
    down+="\\$o"
  done
  {
    printf "$up"
    for ((page = 1; page <= 12; page++)); do
      printf 'Sample %d, page %d\r\n\033E\033(s3B heading\033(s0B\r\n' "$seed" "$page"
      if ((page % 2)); then printf "$up"; else printf "$down"; fi
      printf '\r\n\f'
    done
    printf '\377'
  } > "$out"
}

# gone PID — the process has ended (a zombie nobody reaps counts as ended).
gone() {
  ! kill -0 "$1" 2>/dev/null && return 0
  [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

# The job number from lp's "request id is QUEUE-N (1 file(s))".
job_of() { sed -n 's/^request id is .*-\([0-9][0-9]*\) .*/\1/p' "$1"; }

sample=$E2E_DIR/sample.bin
second=$E2E_DIR/second.bin
make_sample "$sample" 1
make_sample "$second" 2
size=$(wc -c < "$sample")
[ "$size" -gt 2048 ] || fail "the sample is only $size bytes"
expect_eq "$(od -An -v -tu1 "$sample" | tr -s ' ' '\n' | sed '/^$/d' | sort -un | wc -l)" 256 \
  "distinct byte values in the sample"
for b in '000' '033' '014' '015 012' '200' '377'; do
  od -An -v -to1 "$sample" | tr -s ' \n' '  ' | grep -q " $b " || fail "the sample lacks byte(s) $b"
done

cups_start
server=$CUPS_SERVER
dir=$CUPS_DIR
pid=$CUPS_PID
expect_eq "$server" "$CUPS_SOCKET" "CUPS_SERVER"
expect_eq "$(bash -c 'echo "$CUPS_SERVER"')" "$server" "CUPS_SERVER in a child process"
expect_eq "$(lpstat -r)" "scheduler is running" "lpstat -r"
expect_eq "$(lpstat -v)" "device for $QUEUE: capture:$CUPS_CAPTURE" "the private scheduler's queues"
expect_eq "$(lpstat -d)" "system default destination: $QUEUE" "the default destination"

# A file named on the command line.
lp -d "$QUEUE" -o raw "$sample" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
[ -n "$job" ] || fail "lp said: $(cat "$E2E_DIR/lp.out")"
cups_wait_job 1
cups_expect_captured "$sample" "$job"
expect_eq "$(cups_job_info "$job" content-type)" application/vnd.cups-raw "a raw job's type"
expect_eq "$(cups_job_info "$job" copies)" 1 "copies"

# Standard input, as the reader sends its jobs.
lp -d "$QUEUE" -o raw < "$sample" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 1
cups_expect_captured "$sample" "$job"

# Two jobs in a row arrive separately and in order.
lp -d "$QUEUE" -o raw < "$sample" > "$E2E_DIR/lp.out"
first=$(job_of "$E2E_DIR/lp.out")
lp -d "$QUEUE" -o raw "$second" > "$E2E_DIR/lp.out"
then=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 2
cups_expect_captured "$sample" "$first"
cups_expect_captured "$second" "$then"
expect_eq "$(cups_jobs | tail -n 2 | tr '\n' ' ')" "$first $then " "the order the jobs arrived in"
cat "$sample" "$sample" "$sample" "$second" > "$E2E_DIR/all.bin"
cups_expect_captured "$E2E_DIR/all.bin"

# The default destination, and copies made at the device.
lp -n 3 -o raw "$second" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 1
cat "$second" "$second" "$second" > "$E2E_DIR/three.bin"
cups_expect_captured "$E2E_DIR/three.bin" "$job"
expect_eq "$(cups_job_info "$job" copies)" 3 "copies"

# Without -o raw the bytes still pass, but the job's type says it was not sent raw.
lp -d "$QUEUE" < "$second" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 1
cups_expect_captured "$second" "$job"
[ "$(cups_job_info "$job" content-type)" != application/vnd.cups-raw ] ||
  fail "a job sent without -o raw is typed raw"

# lp in a tmux pane, as the end-to-end tests run the reader: CUPS_SERVER reaches it there too.
start 80 24 lp -d "$QUEUE" -o raw "$sample"
expect_eq "$(wait_exit)" 0 "lp in a tmux pane"
start 80 24 sh -c 'exec lp -d "$1" -o raw < "$2"' sh "$QUEUE" "$second"
expect_eq "$(wait_exit)" 0 "lp in a tmux pane, from standard input"
cups_wait_job 2
last2=$(cups_jobs | tail -n 2 | tr '\n' ' ')
cups_expect_captured "$sample" "${last2%% *}"
cups_expect_captured "$second" "$(cups_jobs | tail -n 1)"

# A job that ends without reaching its device is reported, not taken for printed, and the
# scheduler goes on printing.
cups_admin -p broken -E -v capture:/nonexistent/quire-capture
lp -d broken -o raw "$sample" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
if cups_wait_job 1 2> "$E2E_DIR/wait.err"; then
  fail "cups_wait_job took job $job, which never reached a device, for printed"
fi
grep -qF "job $job finished without reaching the device" "$E2E_DIR/wait.err" ||
  fail "cups_wait_job on a lost job said: $(cat "$E2E_DIR/wait.err")"
cups_admin -x broken
lp -d "$QUEUE" -o raw "$second" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 1
cups_expect_captured "$second" "$job"

# Waiting for a job that never comes ends at the time-out, with a reason.
if CUPS_TIMEOUT=1 cups_wait_job 1 2> "$E2E_DIR/wait.err"; then
  fail "cups_wait_job returned a job that was never sent"
fi
grep -qF "0 of 1 job(s) finished" "$E2E_DIR/wait.err" ||
  fail "cups_wait_job's time-out said: $(cat "$E2E_DIR/wait.err")"

# child NAME BODY — a test script of its own, sourcing both libraries, that runs with a TMPDIR of
# its own (so that what it leaves behind shows) while this scheduler runs: two harnesses at once.
child() {
  mkdir -p "$E2E_DIR/tmp-$1"
  cat > "$E2E_DIR/$1.sh" <<EOF
source "$here/lib.sh"
source "$here/cups_lib.sh"
$2
EOF
}
child_env() { env TMPDIR="$E2E_DIR/tmp-$1" CI= QUIRE_CUPS_REQUIRED= "${@:2}"; }
left_behind() { ls -A "$E2E_DIR/tmp-$1"; }

# ... and that prints, then ends without cups_stop: its exit code stands, lib.sh's cleanup still
# runs, and nothing of its scheduler is left.
child ends '
cups_start
printf "%s\n" "$CUPS_DIR" "$CUPS_PID" > "$E2E_DIR/../child-info"
printf "child\0\f" > "$E2E_DIR/doc"
lp -o raw < "$E2E_DIR/doc" > /dev/null
cups_wait_job 1
expect_eq "$(cups_jobs)" 1 "the child scheduler'"'"'s jobs"
cups_expect_captured "$E2E_DIR/doc"
[ "$E2E_FAILED" = 0 ] || exit 9
exit 3'
rc=0
child_env ends bash "$E2E_DIR/ends.sh" > "$E2E_DIR/ends.out" 2>&1 || rc=$?
expect_eq "$rc" 3 "the exit code of a test that printed ($(cat "$E2E_DIR/ends.out"))"
mapfile -t info < "$E2E_DIR/tmp-ends/child-info"
rm -f "$E2E_DIR/tmp-ends/child-info"
expect_eq "$(left_behind ends)" "" "what a test that printed left in its TMPDIR"
gone "${info[1]}" || fail "the child's cupsd (${info[1]}) still runs"
[ ! -e "${info[0]}" ] || fail "the child's ${info[0]} is still there"

# ... killed by SIGKILL, with no trap run: the watch stops its scheduler and removes its folder.
child killed '
cups_start
printf "%s\n" "$CUPS_DIR" "$CUPS_PID" > "$E2E_DIR/../child-info.part"
mv "$E2E_DIR/../child-info.part" "$E2E_DIR/../child-info"
while :; do sleep 0.1; done'
# A simple command, so that $! is the child's shell itself.
env TMPDIR="$E2E_DIR/tmp-killed" CI= QUIRE_CUPS_REQUIRED= bash "$E2E_DIR/killed.sh" \
  > "$E2E_DIR/killed.out" 2>&1 &
killed=$!
for i in $(seq 1 200); do
  [ -s "$E2E_DIR/tmp-killed/child-info" ] && break
  gone "$killed" && break
  sleep 0.05
done
if [ -s "$E2E_DIR/tmp-killed/child-info" ]; then
  mapfile -t info < "$E2E_DIR/tmp-killed/child-info"
  kill -KILL "$killed"
  wait "$killed" 2>/dev/null || true
  for i in $(seq 1 200); do
    gone "${info[1]}" && [ ! -e "${info[0]}" ] && break
    sleep 0.05
  done
  gone "${info[1]}" || fail "the killed test's cupsd (${info[1]}) still runs"
  [ ! -e "${info[0]}" ] || fail "the killed test's ${info[0]} is still there"
else
  fail "the child to be killed never started its scheduler: $(cat "$E2E_DIR/killed.out")"
fi

# Where no scheduler can run: skipped with the reason, or failed where one is required; cups_start
# ends the script, and leaves nothing behind either way.
child skip 'cups_start; echo "went on"'
# skip_with ENV... — runs that script with ENV; sets rc and out.
skip_with() {
  rc=0
  child_env skip "$@" bash "$E2E_DIR/skip.sh" > "$E2E_DIR/skip.out" 2>&1 || rc=$?
  out=$(cat "$E2E_DIR/skip.out")
  [[ $out != *"went on"* ]] || fail "the script went on past cups_start: $out"
}
skip_with QUIRE_CUPSD=/nonexistent/cupsd
expect_eq "$rc" 77 "the exit code with no cupsd"
grep -qx "SKIP: cups unavailable: no program /nonexistent/cupsd (QUIRE_CUPSD)" <<< "$out" ||
  fail "no SKIP line with no cupsd: $out"
expect_eq "$(left_behind skip)" "" "what a skipped test left in its TMPDIR"
skip_with QUIRE_CUPSD=/nonexistent/cupsd CI=true
expect_eq "$rc" 1 "the exit code with no cupsd in CI"
grep -qF "cups unavailable: no program /nonexistent/cupsd" <<< "$out" ||
  fail "no reason given with no cupsd in CI: $out"
# A cupsd that takes its configuration and ends at once (true(1) does both).
skip_with QUIRE_CUPSD="$(type -P true)"
expect_eq "$rc" 77 "the exit code with a cupsd that ends at start"
grep -q "^SKIP: cups unavailable: cupsd ended as it started" <<< "$out" ||
  fail "no SKIP line with a cupsd that ends at start: $out"
expect_eq "$(left_behind skip)" "" "what a test whose cupsd ended at start left in its TMPDIR"

# This test's own scheduler all the while: untouched by the others.
lp -d "$QUEUE" -o raw "$sample" > "$E2E_DIR/lp.out"
job=$(job_of "$E2E_DIR/lp.out")
cups_wait_job 1
cups_expect_captured "$sample" "$job"

cups_stop
gone "$pid" || fail "cupsd ($pid) still runs after cups_stop"
[ ! -e "$dir" ] || fail "$dir is still there after cups_stop"
expect_eq "${CUPS_SERVER-unset}" unset "CUPS_SERVER after cups_stop"
cups_stop
finish
