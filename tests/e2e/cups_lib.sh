# Helpers for end-to-end tests that print: a private CUPS scheduler of the test's own, a raw queue
# whose device keeps the bytes it is sent, and checks of exactly what reached that device.
# Source it after lib.sh:
#
#   cups_start                       # the scheduler, queue $QUEUE; CUPS_SERVER exported
#   QUIRE_PRINTER="|lp -d $QUEUE -o raw" ...   # or plain: lp -d "$QUEUE" -o raw FILE
#   cups_wait_job 1                  # until that job is through
#   cups_expect_captured expected.bin
#
# cups_start ends the script with exit code 77 (which CTest takes as a skip) and the line
# "SKIP: cups unavailable: REASON" where no scheduler can run here; with CI=true or
# QUIRE_CUPS_REQUIRED=1 that is a failure instead, so a machine set up by scripts/bootstrap.sh
# never skips silently. The scheduler stops when the script ends, however it ends: cups_stop runs
# from the EXIT trap (before lib.sh's cleanup, which still runs), and a watch in the background
# stops the scheduler and removes its folder should the shell die without running its traps
# (SIGKILL, a CTest time-out). Call cups_start in the test's own shell, not in ( ... ) or
# $( ... ); cupsd and the watch are background jobs of that shell, so a test must not use a bare
# `wait`. CUPS_TIMEOUT (seconds, 20 unless set) bounds every wait; QUIRE_CUPS_LOGLEVEL (info
# unless set; debug for more) is the scheduler's log level, its log in $CUPS_DIR/log.
#
# Everything lives in one folder made by mktemp (CUPS_DIR): configuration, spool, logs, the
# listening socket, the captured bytes. The scheduler listens on a Unix socket there and on
# nothing else, so two tests running at once never meet, and nothing outside the machine can
# reach it.

CUPS_QUEUE_DEFAULT=quire-test
CUPS_TIMEOUT=${CUPS_TIMEOUT:-20}
CUPS_DIR=""
CUPS_PID=""
CUPS_WATCH_PID=""
CUPS_CAPTURE=""
CUPS_SOCKET=""
_CUPS_LPSTAT=""
_CUPS_LPADMIN=""
_CUPS_SEEN=" "
_CUPS_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Reported the way lib.sh reports when it is loaded, so that the test carries on and fails at
# finish; on its own, on standard error.
_cups_fail() {
  if declare -F fail >/dev/null; then fail "$*"; else echo "FAIL: $*" >&2; fi
}

# A program of CUPS: on PATH, or where Debian puts it (lpadmin and cupsd are in /usr/sbin, which
# a user's PATH may lack).
_cups_prog() {
  local p
  p=$(command -v "$1" 2>/dev/null) && { echo "$p"; return 0; }
  for p in /usr/sbin/"$1" /usr/bin/"$1"; do
    [ -x "$p" ] && { echo "$p"; return 0; }
  done
  return 1
}

_cups_unavailable() {
  echo "cups unavailable: $*" >&2
  if [ "${QUIRE_CUPS_REQUIRED:-}" = 1 ] || [ "${CI:-}" = true ]; then
    _cups_fail "cups unavailable: $* (required here: CI=true or QUIRE_CUPS_REQUIRED=1)"
    exit 1
  fi
  echo "SKIP: cups unavailable: $*"
  exit 77
}

# The last lines of the scheduler's log, for a report.
_cups_log_tail() {
  local f
  for f in "$CUPS_DIR/log/cupsd.out" "$CUPS_DIR/log/error_log"; do
    [ -s "$f" ] && tail -n "${1:-5}" "$f" | sed 's/^/    /' >&2
  done
  return 0
}

# Runs in the background from cups_start: once the shell SHELL_PID is gone, stops the scheduler
# and removes its folder. Normally cups_stop ends this watch first.
_cups_watch() {
  local shell_pid=$1 pid=$2 dir=$3 i
  set +e
  while kill -0 "$shell_pid" 2>/dev/null; do sleep 0.2; done
  kill -TERM "$pid" 2>/dev/null
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  rm -rf "$dir"
}

# Puts cups_stop before whatever the EXIT trap already runs (lib.sh's cleanup), once.
_cups_chain_exit_trap() {
  local current words
  # A subshell shows its parent's traps but does not run them; chained there, lib.sh's cleanup
  # would run when the subshell ends, under the parent's feet.
  if [ "$BASHPID" != "$$" ]; then
    trap "cups_stop || true" EXIT
    return 0
  fi
  current=$(trap -p EXIT)
  case $current in *cups_stop*) return 0 ;; esac
  if [ -n "$current" ]; then
    # trap -p prints: trap -- 'COMMAND' EXIT, quoted for the shell to read back.
    eval "words=($current)"
    trap "cups_stop || true; ${words[2]}" EXIT
  else
    trap "cups_stop || true" EXIT
  fi
}

_cups_write_config() {
  local d=$1 group
  group=$(id -gn)
  mkdir -p "$d/etc" "$d/spool/tmp" "$d/cache" "$d/state" "$d/log" "$d/bin/backend" \
           "$d/bin/daemon" "$d/capture" "$d/tmp"
  cat > "$d/etc/cups-files.conf" <<EOF
# The tests' private scheduler: every folder it writes is under $d.
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ServerBin $d/bin
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
Printcap $d/printcap
# Administration is open to the user who runs the test (root in CI).
SystemGroup $group
# The capture backend is the device; no file: devices.
FileDevice No
EOF
  cat > "$d/etc/cupsd.conf" <<EOF
LogLevel ${QUIRE_CUPS_LOGLEVEL:-info}
MaxLogSize 0
# A socket in the private folder and nothing else: no network port, no remote access.
Listen $d/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
# A job whose device fails ends as aborted and the queue goes on, rather than the queue stopping
# with the job held, which a test would only see as a time-out.
ErrorPolicy abort-job
PreserveJobHistory Yes
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
# No authentication for anything: only the test's own user can reach the socket.
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
DefaultPolicy default
EOF
  # A backend runs as root only when it is mode 0700 and root's; the scheduler refuses programs
  # others could change.
  install -m 0700 "$_CUPS_LIB_DIR/cups_capture_backend.sh" "$d/bin/backend/capture"
  ln -s "$2" "$d/bin/daemon/cups-exec"
}

# cups_start — starts the private scheduler and adds the raw queue QUEUE (quire-test, also the
# scheduler's default destination) on the capture device. Sets CUPS_DIR, CUPS_PID, CUPS_CAPTURE
# (the device's folder) and QUEUE, and exports CUPS_SERVER, so that plain `lp`, `lpstat` and
# `lpadmin` in this shell and in every program it starts (tmux panes included) reach this
# scheduler. QUIRE_CUPSD names another cupsd to run.
cups_start() {
  local cupsd exec p base state="" deadline why shell=$BASHPID
  if [ -n "$CUPS_DIR" ]; then
    _cups_fail "cups_start: the scheduler is already running"
    return 1
  fi
  _cups_chain_exit_trap

  if [ -n "${QUIRE_CUPSD:-}" ]; then
    cupsd=$QUIRE_CUPSD
    [ -x "$cupsd" ] || _cups_unavailable "no program $cupsd (QUIRE_CUPSD)"
  else
    cupsd=$(_cups_prog cupsd) || _cups_unavailable "cupsd is not installed (Debian: cups-daemon)"
  fi
  _cups_prog lp >/dev/null || _cups_unavailable "lp is not installed (Debian: cups-client)"
  _CUPS_LPSTAT=$(_cups_prog lpstat) ||
    _cups_unavailable "lpstat is not installed (Debian: cups-client)"
  _CUPS_LPADMIN=$(_cups_prog lpadmin) ||
    _cups_unavailable "lpadmin is not installed (Debian: cups-client)"
  exec=""
  for p in /usr/lib/cups/daemon/cups-exec /usr/libexec/cups/daemon/cups-exec; do
    [ -x "$p" ] && { exec=$p; break; }
  done
  [ -n "$exec" ] || _cups_unavailable "no cups-exec beside cupsd (Debian: cups-daemon)"
  # Debian's AppArmor profile for cupsd lets it run backends from /usr/lib/cups alone; where it
  # is enforced the private backend could not run and every job would be lost.
  if grep -qsxF "$(readlink -f "$cupsd") (enforce)" /sys/kernel/security/apparmor/profiles; then
    _cups_unavailable "AppArmor confines $cupsd to the system's backends"
  fi

  # The socket's path must fit a sockaddr_un (108 bytes) and the device URI takes the folder's
  # name as it is, so an odd or long TMPDIR gives way to /tmp.
  base=${TMPDIR:-/tmp}
  if [[ ! $base =~ ^/[A-Za-z0-9._/-]*$ ]] || [ ${#base} -gt 60 ] || [ ! -d "$base" ]; then
    base=/tmp
  fi
  CUPS_DIR=$(mktemp -d "$base/quire-cups.XXXXXXXX") || _cups_unavailable "mktemp -d in $base failed"
  CUPS_CAPTURE=$CUPS_DIR/capture
  CUPS_SOCKET=$CUPS_DIR/cups.sock
  _cups_write_config "$CUPS_DIR" "$exec"

  if ! "$cupsd" -t -c "$CUPS_DIR/etc/cupsd.conf" -s "$CUPS_DIR/etc/cups-files.conf" \
       > "$CUPS_DIR/log/cupsd-t.out" 2>&1; then
    _cups_unavailable "cupsd refused its configuration: $(tail -n 1 "$CUPS_DIR/log/cupsd-t.out")"
  fi
  # Its own output goes to a file: a daemon holding the test's standard output would keep CTest
  # waiting.
  "$cupsd" -f -c "$CUPS_DIR/etc/cupsd.conf" -s "$CUPS_DIR/etc/cups-files.conf" \
    < /dev/null > "$CUPS_DIR/log/cupsd.out" 2>&1 &
  CUPS_PID=$!
  # (shell is taken here: the words of a background command are expanded in the new process.)
  _cups_watch "$shell" "$CUPS_PID" "$CUPS_DIR" < /dev/null > /dev/null 2>&1 &
  CUPS_WATCH_PID=$!
  export CUPS_SERVER=$CUPS_SOCKET

  # lpstat -r exits 0 whether or not the scheduler answers; its words tell. The harness names its
  # scheduler to every command it runs itself, so that what the test does with CUPS_SERVER
  # cannot mislead it.
  deadline=$((SECONDS + CUPS_TIMEOUT))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$CUPS_PID" 2>/dev/null; then
      why=$(tail -n 1 "$CUPS_DIR/log/cupsd.out" 2>/dev/null
            grep '^E' "$CUPS_DIR/log/error_log" 2>/dev/null | tail -n 1) || true
      _cups_unavailable "cupsd ended as it started${why:+: $why}"
    fi
    state=$(_cups_lpstat -r 2>/dev/null) || true
    [ "$state" = "scheduler is running" ] && break
    sleep 0.05
  done
  if [ "$state" != "scheduler is running" ]; then
    _cups_log_tail
    _cups_unavailable "cupsd did not answer on $CUPS_SOCKET within ${CUPS_TIMEOUT}s"
  fi

  cups_add_queue "$CUPS_QUEUE_DEFAULT" || return 1
  if ! cups_admin -d "$CUPS_QUEUE_DEFAULT" 2> "$CUPS_DIR/tmp/lpadmin.err"; then
    _cups_fail "cups_start: lpadmin -d $CUPS_QUEUE_DEFAULT: $(cat "$CUPS_DIR/tmp/lpadmin.err")"
    return 1
  fi
  QUEUE=$CUPS_QUEUE_DEFAULT
}

# cups_add_queue NAME — another raw queue, enabled and accepting, on the same capture device
# (jobs are numbered across the scheduler, so their captures never clash). A queue with no PPD is
# raw: the scheduler passes the job's bytes to the backend unchanged. (`lpadmin -m raw` makes the
# same queue but warns that raw queues are deprecated.)
cups_add_queue() {
  if ! cups_admin -p "$1" -E -v "capture:$CUPS_CAPTURE" \
       2> "$CUPS_DIR/tmp/lpadmin.err"; then
    _cups_fail "cups_add_queue $1: lpadmin: $(cat "$CUPS_DIR/tmp/lpadmin.err")"
    _cups_log_tail
    return 1
  fi
}

_cups_lpstat() { "$_CUPS_LPSTAT" -h "$CUPS_SOCKET" "$@"; }

# cups_admin ARGS... — lpadmin on the private scheduler, for a test that wants a queue of its own.
cups_admin() { "$_CUPS_LPADMIN" -h "$CUPS_SOCKET" "$@"; }

# The numbers of the jobs in the lines lpstat -o prints (DEST-NUMBER first on each line).
_cups_job_numbers() { awk '{ n = $1; sub(/.*-/, "", n); if (n ~ /^[0-9]+$/) print n }'; }

# cups_wait_job [COUNT] — until the scheduler has no job left to print and at least COUNT jobs
# (0 unless given) have finished since the last cups_wait_job; CUPS_TIMEOUT seconds at most (20
# unless set). Give COUNT when the job may not have been submitted yet (a program that runs lp
# may end before lp does). Then every job finished since the last call must have reached the
# device: a job that ended otherwise (aborted by a failing device, cancelled, refused) is
# reported with what the scheduler logged of it. Returns 1, with the reason on standard error,
# on a time-out or a lost job.
cups_wait_job() {
  local want=${1:-0} deadline pending done id fresh=() lost=()
  deadline=$((SECONDS + CUPS_TIMEOUT))
  while :; do
    if ! kill -0 "$CUPS_PID" 2>/dev/null; then
      echo "FAIL: cups_wait_job: the scheduler has ended" >&2
      _cups_log_tail
      return 1
    fi
    if ! pending=$(_cups_lpstat -o 2>&1) || ! done=$(_cups_lpstat -W completed -o 2>&1); then
      echo "FAIL: cups_wait_job: lpstat: $pending $done" >&2
      return 1
    fi
    fresh=()
    for id in $(_cups_job_numbers <<< "$done"); do
      [[ $_CUPS_SEEN == *" $id "* ]] || fresh+=("$id")
    done
    [ -z "$pending" ] && [ ${#fresh[@]} -ge "$want" ] && break
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: cups_wait_job: after ${CUPS_TIMEOUT}s, ${#fresh[@]} of $want job(s) finished;" \
           "still queued: ${pending:-none}" >&2
      _cups_log_tail
      return 1
    fi
    sleep 0.05
  done
  for id in "${fresh[@]}"; do
    _CUPS_SEEN+="$id "
    [ -f "$CUPS_CAPTURE/job-$id" ] || lost+=("$id")
  done
  if [ ${#lost[@]} -gt 0 ]; then
    for id in "${lost[@]}"; do
      echo "FAIL: cups_wait_job: job $id finished without reaching the device:" >&2
      grep -F "[Job $id]" "$CUPS_DIR/log/error_log" 2>/dev/null | tail -n 3 | sed 's/^/    /' >&2
    done
    return 1
  fi
  return 0
}

# cups_jobs — the numbers of the jobs that reached the device, in the order they did.
cups_jobs() {
  [ -f "$CUPS_CAPTURE/order" ] && cat "$CUPS_CAPTURE/order"
  return 0
}

# cups_captured [JOB] — the bytes job JOB sent to the device, or with no JOB all that reached the
# device, job after job, on standard output.
cups_captured() {
  local id
  if [ $# -gt 0 ]; then
    cat -- "$CUPS_CAPTURE/job-$1"
    return
  fi
  for id in $(cups_jobs); do cat -- "$CUPS_CAPTURE/job-$id" || return 1; done
}

# cups_job_info JOB KEY — what the scheduler gave the device with job JOB: user, title, copies,
# content-type (application/vnd.cups-raw when the job was sent with -o raw), options.
cups_job_info() {
  sed -n "s/^$2=//p" "$CUPS_CAPTURE/job-$1.info" 2>/dev/null
}

# cups_expect_captured FILE [JOB] — the device got exactly FILE's bytes (from job JOB, or from all
# jobs together); a difference is reported with both sizes and the first byte that differs.
cups_expect_captured() {
  local expected=$1 got="$CUPS_DIR/tmp/captured" what="the device's bytes" first
  [ $# -gt 1 ] && what="job $2's bytes at the device"
  if ! cups_captured "${@:2}" > "$got" 2>/dev/null; then
    _cups_fail "$what: nothing captured"
    return 0
  fi
  if ! cmp -s -- "$expected" "$got"; then
    first=$(cmp -- "$expected" "$got" 2>&1 | head -n 1) || true
    _cups_fail "$what differ from $expected ($(wc -c < "$expected") bytes expected," \
               "$(wc -c < "$got") captured): $first"
  fi
  return 0
}

# cups_stop — stops the scheduler and removes its folder; safe to call again, and called at exit.
cups_stop() {
  local i
  [ -n "$CUPS_DIR" ] || return 0
  if [ -n "$CUPS_WATCH_PID" ]; then
    kill -TERM "$CUPS_WATCH_PID" 2>/dev/null || true
    wait "$CUPS_WATCH_PID" 2>/dev/null || true
  fi
  if [ -n "$CUPS_PID" ]; then
    kill -TERM "$CUPS_PID" 2>/dev/null || true
    for i in $(seq 1 100); do
      kill -0 "$CUPS_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$CUPS_PID" 2>/dev/null || true
    wait "$CUPS_PID" 2>/dev/null || true
  fi
  rm -rf "$CUPS_DIR" || true
  unset CUPS_SERVER
  CUPS_DIR="" CUPS_PID="" CUPS_WATCH_PID="" CUPS_CAPTURE="" CUPS_SOCKET="" _CUPS_SEEN=" "
  return 0
}
