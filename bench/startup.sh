#!/usr/bin/env bash
# Start-up against a common pager: the time to the first full frame on an 80x25 pseudo-terminal
# and the peak resident set, for the guide reader, for a reader bound with a plain text of about
# 4000 lines, and for less on that same text. Each figure is the median of RUNS runs. Then what a
# key costs on the wire, the reader against less on that text: bytes written per page down, line
# down and one-column pan, each key typed on its own (KEYS=100 of each by default).
# Usage: bench/startup.sh [BUILD_DIR]   (BUILD_DIR defaults to build; RUNS=20 by default)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
runs="${RUNS:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A manual page where man can render one; otherwise a generated text of about the same size (the
# four chunks of a book hold 258048 bytes).
plain_text() {
  if command -v man >/dev/null && command -v col >/dev/null && MANWIDTH=80 man -P cat tmux >/dev/null 2>&1; then
    MANWIDTH=80 man -P cat tmux 2>/dev/null | col -bx
  else
    for ((i = 1; i <= 4000; ++i)); do
      echo "Line $i: the quick brown fox jumps over the lazy dog, $((i * 7919 % 10007))."
    done
  fi
}

# The text as a book source: code page 437 lacks most non-ASCII characters, so everything is
# brought to ASCII; braces are doubled, a leading @ is escaped, control characters dropped.
book_source() {
  echo "@title Start-up text"
  iconv -f UTF-8 -t ASCII//TRANSLIT | tr -d '\000-\010\013-\037\177' |
    sed -e 's/{/{{/g' -e 's/}/}}/g' -e 's/^@/@@/'
}

plain_text >"$work/text.txt"
book_source <"$work/text.txt" >"$work/text.quire"
"$build/quire-bind" "$work/text.quire" -o "$work/text-reader"

measure() {
  local name=$1
  shift
  local figures
  figures=$(python3 "$here/first_frame.py" --runs "$runs" "$@")
  read -r median best rss rss_max <<<"$figures"
  printf '%-22s %10s %8s %12s %12s\n' "$name" "$median" "$best" "$rss" "$rss_max"
}

echo "text: $(wc -l <"$work/text.txt") lines; $runs runs each on an 80x25 pty"
printf '%-22s %10s %8s %12s %12s\n' "program" "frame ms" "best" "peak KiB" "largest"
measure "quire (guide)" --expect "Select with arrow keys" -- "$build/quire"
measure "quire (text)" --expect " L: " -- "$work/text-reader"
measure "less (text)" -- less "$work/text.txt"

keys="${KEYS:-100}"
echo
echo "bytes per key, $keys keys each, typed one at a time"
printf '%-10s %10s %10s %8s\n' "key" "quire" "less" "ratio"
for key in pgdn down right; do
  reader=$(python3 "$here/key_bytes.py" --key "$key" --count "$keys" -- "$work/text-reader")
  pager=$(python3 "$here/key_bytes.py" --key "$key" --count "$keys" -- less -S "$work/text.txt")
  printf '%-10s %10s %10s %8s\n' "$key" "$reader" "$pager" "$(python3 -c "print(f'{$reader / $pager:.2f}')")"
done
