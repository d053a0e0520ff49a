#!/usr/bin/env bash
# The Debian package as `make package` builds it: what it holds, a clean report from lintian, and
# the installed programs working from a scratch root.
# Usage: package_e2e.sh QUIRE QUIRE_BIND QUIRE_UNBOUND
source "$(dirname "$0")/lib.sh"
QUIRE=$1
build=$(dirname "$QUIRE")

if [ "${QUIRE_SANITIZED:-0}" = 1 ]; then
  echo "skipped: the package is made from the release build, not the sanitized one"
  exit 77
fi
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool here (dpkg-dev)"; exit 77; }
done

cpack="$(dirname "${QUIRE_CMAKE:-cmake}")/cpack"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_DIR/out" >"$E2E_DIR/cpack.log" 2>&1 ||
  { cat "$E2E_DIR/cpack.log" >&2; fail "cpack"; finish; }
deb=$(ls "$E2E_DIR"/out/quire_*.deb)

# --- Exactly these files, the programs executable.
expected="./usr/bin/quire 755
./usr/bin/quire-bind 755
./usr/share/doc/quire/LICENSE 644
./usr/share/doc/quire/book-format.md 644
./usr/share/doc/quire/changelog.gz 644
./usr/share/doc/quire/copyright 644
./usr/share/doc/quire/guide.quire 644
./usr/share/lintian/overrides/quire 644
./usr/share/man/man1/quire-bind.1.gz 644
./usr/share/man/man1/quire.1.gz 644"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {
  mode = 0; for (i = 2; i <= 10; ++i) mode = mode * 2 + (substr($1, i, 1) != "-")
  printf "%s %o\n", $6, mode }' | sort)
expect_eq "$listed" "$expected" "the package's files"
expect_eq "$(dpkg-deb -f "$deb" Package Architecture | tr '\n' ' ')" \
  "Package: quire Architecture: $(dpkg --print-architecture) " "the package's name and architecture"

# --- Installed into a scratch root: both programs stripped, the reader static, its guide shown.
root="$E2E_DIR/root"
dpkg-deb -x "$deb" "$root"
for program in quire quire-bind; do
  readelf -S "$root/usr/bin/$program" | grep -q '\.symtab' && fail "$program is installed with its symbols"
done
expect_eq "$(LC_ALL=C ldd "$root/usr/bin/quire" 2>&1 | sed 's/^[[:space:]]*//')" "not a dynamic executable" \
  "ldd on the installed quire"
cmp -s "$QUIRE" "$root/usr/bin/quire" || fail "the installed quire is not the built one"
start 80 25 "$root/usr/bin/quire"
wait_for "Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"
keys q
expect_eq "$(wait_exit)" 0 "the installed quire's exit status"
# The installed binder copies the installed reader beside it.
printf '@title Installed\nBound by the installed binder.\n' >"$E2E_DIR/book.quire"
"$root/usr/bin/quire-bind" "$E2E_DIR/book.quire" -o "$E2E_DIR/book" >/dev/null 2>&1 ||
  fail "the installed quire-bind"
start 80 25 "$E2E_DIR/book"
wait_for "Bound by the installed binder."
keys q

# --- lintian: no error (warnings are reported, not failed).
if ! command -v lintian >/dev/null; then
  echo "skipped: no lintian here (the rest passed)"
  [ "$E2E_FAILED" -eq 0 ] && exit 77
  finish
fi
report=$(lintian --allow-root "$deb" 2>&1 || true)
[ -n "$report" ] && echo "$report"
echo "$report" | grep -q '^E: ' && fail "lintian reports errors"
finish
