#!/usr/bin/env bash
# The command-line conventions: --help and --version without a terminal, and the installed
# programs and man pages.
# Usage: cli_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
BIND=$2
BUILD_DIR=$(dirname "$QUIRE")

# run PROGRAM ARGS... — with no terminal: stdin from /dev/null, stdout into a pipe. Sets out, err
# and rc.
run() {
  out=$("$@" </dev/null 2>"$E2E_DIR/err" | cat; exit "${PIPESTATUS[0]}") && rc=0 || rc=$?
  err=$(cat "$E2E_DIR/err")
}

# --- --help and --version print, say nothing on stderr and exit 0.
run "$QUIRE" --help
expect_eq "$rc:$err" "0:" "quire --help"
for text in "Usage: quire [SCHEME]" "0 to 18" "--version" "Alt-C" "Q quit" "man quire"; do
  grep -qF -- "$text" <<<"$out" || fail "quire --help lacks '$text'"
done
run "$QUIRE" --version
expect_eq "$rc:$out:$err" "0:quire $QUIRE_VERSION:" "quire --version"
run "$BIND" --version
expect_eq "$rc:$out:$err" "0:quire-bind $QUIRE_VERSION:" "quire-bind --version"
for help in --help -h; do
  run "$BIND" "$help"
  expect_eq "$rc:$err" "0:" "quire-bind $help"
  grep -qF -- "--version" <<<"$out" || fail "quire-bind $help does not list --version"
done

# --- The small faults once seen, as one table: --help and --version win wherever they stand, the
# first of them when both do; "-o -" is standard output; a message never sends a control byte.
cat > "$E2E_DIR/table.quire" <<'BOOK'
@title Table Book
A line of the table book.
BOOK
cd "$E2E_DIR"
while IFS='|' read -r what expected_rc expected command; do
  eval "run $command"
  eval "expected=\"$expected\""
  expect_eq "$rc" "$expected_rc" "$what: exit status"
  grep -qF -- "$expected" <<<"$out$err" || fail "$what: lacks '$expected' in: $out$err"
  case $out$err in *$'\e'* | *$'\x01'*) fail "$what: a control byte reached the terminal" ;; esac
done <<'TABLE'
--help before another argument|0|Usage: quire [SCHEME]|"$QUIRE" --help x
--help after one|0|Usage: quire [SCHEME]|"$QUIRE" 3 --help
--version before --help|0|quire $QUIRE_VERSION|"$QUIRE" --version --help
--help before --version|0|Usage: quire [SCHEME]|"$QUIRE" --help --version
a --set value with control bytes|2|title=^[[31mred^A|"$BIND" table.quire --set $'title=\e[31mred\x01' -o x
an unknown option with control bytes|2|unknown option --^[|"$BIND" table.quire $'--\e' -o x
TABLE
"$BIND" table.quire --reader "$QUIRE" -o - >"$E2E_DIR/stdout.bin" 2>"$E2E_DIR/err" && rc=0 || rc=$?
expect_eq "$rc" 0 "-o -: exit status"
grep -qaF "Table Book" "$E2E_DIR/stdout.bin" || fail "-o - did not write the bound reader to standard output"
grep -qF "table.quire: " "$E2E_DIR/err" || fail "-o -: the figures are not on standard error"
[ -e "$E2E_DIR/-" ] && fail "-o - wrote a file named -"
# A file-size limit is a write that fails: said, exit 1, and no temporary file left.
mkdir "$E2E_DIR/limited"
(ulimit -f 1000; run "$BIND" table.quire --reader "$QUIRE" -o limited/book
 expect_eq "$rc" 1 "under ulimit -f: exit status"
 expect_eq "$err" "limited/book: cannot write: File too large" "under ulimit -f: the message"
 exit "$E2E_FAILED") || E2E_FAILED=1
expect_eq "$(ls -A "$E2E_DIR/limited")" "" "under ulimit -f: what is left"
cd - >/dev/null

# --- Near misses keep the colour argument's rule: a single one is a bad colour number.
for arg in --helpx -h --VERSION; do
  run "$QUIRE" "$arg"
  expect_eq "$rc:$out" $'0:\nValid colours 0..18' "quire $arg"
done

# --- The install: both programs side by side, both man pages, under DESTDIR and the prefix.
dest="$E2E_DIR/dest"
DESTDIR="$dest" "${QUIRE_CMAKE:-cmake}" --install "$BUILD_DIR" --prefix /opt/quire >/dev/null ||
  fail "cmake --install"
root="$dest/opt/quire"
for program in quire quire-bind; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is not installed as a program"
done
for page in quire.1 quire-bind.1; do
  # Compressed, as Debian keeps man pages.
  [ -f "$root/share/man/man1/$page.gz" ] || fail "share/man/man1/$page.gz is not installed"
  warnings=$(gzip -dc "$root/share/man/man1/$page.gz" | groff -man -ww -z 2>&1) || fail "groff fails on $page"
  expect_eq "$warnings" "" "groff's warnings on $page"
done

# --- The installed quire-bind copies the installed quire beside it (PATH holds no other).
cat > "$E2E_DIR/tiny.quire" <<'BOOK'
@title Installed Book
A line of the installed book.
BOOK
mkdir "$E2E_DIR/empty"
PATH="$E2E_DIR/empty" "$root/bin/quire-bind" "$E2E_DIR/tiny.quire" -o "$E2E_DIR/tiny" ||
  fail "the installed quire-bind did not bind by default"
"$root/bin/quire-bind" --extract "$E2E_DIR/tiny" -o "$E2E_DIR/tiny.img" || fail "extracting"
grep -qaF "Installed Book" "$E2E_DIR/tiny.img" || fail "the bound reader does not hold the tiny book"
"$root/bin/quire-bind" --image "$E2E_DIR/tiny.img" -o "$E2E_DIR/again" || fail "binding the image"
"$root/bin/quire-bind" --extract "$E2E_DIR/again" -o "$E2E_DIR/again.img" || fail "extracting again"
cmp -s "$E2E_DIR/tiny.img" "$E2E_DIR/again.img" || fail "the extracted image did not round-trip"
run "$E2E_DIR/tiny" --version
expect_eq "$rc:$out" "0:quire $QUIRE_VERSION" "the bound book's --version"

finish
