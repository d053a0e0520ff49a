# The small book the output tests send and print, and the bytes each output of it must be.
# Source it after lib.sh; output_book_bind BIND UNBOUND binds it to $E2E_DIR/book.

output_book_bind() {
  # The tab and the box character are in the source as they are.
  printf '%s\n' '@title Output Test' '@output both' '@margin 2' '@section Only' \
    'A {b}bold{/b} word.' '-C-only on the screen' '~Chapter~' $'Tabs\tand \u2500 lines' >"$E2E_DIR/book.quire"
  "$1" "$E2E_DIR/book.quire" --reader "$2" -o "$E2E_DIR/book" || fail "binding the output book"
}

# What T writes for the whole book: two empty lines, the margin, "<" and ">" for the emphasis,
# the screen-only line left out, the tildes dropped, CR LF.
output_book_file() {
  printf '\r\n\r\n  A <bold> word.\r\n  Chapter\r\n  Tabs        and \xc4 lines\r\n'
}

# print_whole_book FAMILY_KEY — P has been pressed: the family (Enter for Epson, h for HP), the
# whole book, 66 lines a page, no pause, the box characters as they are; then the status bar back.
print_whole_book() {
  wait_for "<H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E"
  keys "$1"
  wait_for "(or Esc) S"
  keys w
  wait_for "Printing page length: 66"
  keys Enter
  wait_for "Pause after each page ? (Y/N) N"
  keys Enter
  wait_for "Use alternative line drawing characters ? (Y/N) N"
  keys Enter
}

_page_header() { printf '%73s.\r\n\r\n\r\n\r\n\r\n\r\n' "$1"; }

# What P sends for the whole book at 66 lines a page: the page length first, the emphasis as the
# family's codes, a page break at the first tilde (not first on its page), the second page filled
# to 60 lines after its header. FAMILY is hp or epson.
output_book_print() {
  if [ "$1" = hp ]; then printf '\e&l66P'; else printf '\eCB'; fi
  _page_header 1
  if [ "$1" = hp ]; then printf '  A \e(s5Bbold\e(s0B word.\r\n'; else printf '  A \eEbold\eF word.\r\n'; fi
  printf '  \f'
  _page_header 2
  printf 'Chapter\r\n  Tabs        and \xc4 lines\r\n'
  local i
  for i in $(seq 3 60); do printf '\r\n'; done
}

# big_book_bind BIND UNBOUND — a book of 1500 lines of 70 characters (over 100 KiB of text, more
# than a pipe, a FIFO or a pty takes) to $E2E_DIR/big; its first line is "Big line 1".
big_book_bind() {
  {
    printf '%s\n' '@title Big Output Test' '@output both' '@section Only'
    local i
    for i in $(seq 1 1500); do
      printf 'Big line %-5d %s\n' "$i" "the quick brown fox jumps over the lazy dog, again"
    done
  } >"$E2E_DIR/big.quire"
  "$1" "$E2E_DIR/big.quire" --reader "$2" -o "$E2E_DIR/big" || fail "binding the big book"
}
