# The runs that the redraw tests share: a manual page read with long runs of keys, the screen
# compared with the one the reader draws whole after a change of size. Sourced after lib.sh.

# open_manual TERM [ROWS] — the manual's first page, and the reader's process in $pid.
open_manual() {
  E2E_TERM=$1 start 80 "${2:-25}" "$E2E_DIR/manual"
  wait_for "Select with arrow keys"
  keys Escape
  wait_for " L:   "
  pid=$(reader_pid)
}

# run_then_compared WHAT KEY... — the keys one after another as a person types them, each shown
# before the next, then the comparison.
run_then_compared() {
  local what=$1 key
  shift
  for key in "$@"; do
    keys "$key"
    settled "$pid"
  done
  same_as_whole_redraw "$pid" "$what"
}

# random_runs WHAT RUNS LENGTH KEY... — RUNS runs of LENGTH keys drawn from the KEYs in an order
# drawn at random (the same every time), each run compared at its end.
random_runs() {
  local what=$1 runs=$2 length=$3 run i
  shift 3
  local moves=("$@")
  RANDOM=15
  for run in $(seq 1 "$runs"); do
    local typed=()
    for i in $(seq 1 "$length"); do typed+=("${moves[$((RANDOM % ${#moves[@]}))]}"); done
    run_then_compared "$what, run $run: ${typed[*]}" "${typed[@]}" || return 1
  done
}

# line_runs TERM — line moves and pans compared after every key, then random runs of them.
line_runs() {
  local term=$1
  open_manual "$term"
  each_compared "$pid" "$term" Down 12
  each_compared "$pid" "$term" Up 6
  each_compared "$pid" "$term" Right 3
  each_compared "$pid" "$term" Tab 2
  each_compared "$pid" "$term" BTab 2
  each_compared "$pid" "$term" Space 3
  random_runs "$term" 8 12 Down Down Down Up Up PgDn PgUp Right Left Tab BTab M-c Space
  keys q
  expect_eq "$(wait_exit)" 0 "$term: exit code"
}
