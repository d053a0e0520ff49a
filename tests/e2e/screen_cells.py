#!/usr/bin/env python3
"""What a tmux pane shows, cell by cell, from `capture-pane -p -e -N` on standard input.

tmux describes each cell by the renditions it was written with; two cells written differently can
still look the same (reverse video of black on grey is grey on black; a blank shows only its
background). This prints, one line per row, what each cell looks like, so that two screens can be
compared by how they look. The blanks that end a row are left out: tmux's capture does not show
erased cells there, so their colour cannot be compared.
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = "d"  # the terminal's default colour
        self.bg = "d"
        self.bold = self.underline = self.blink = self.reverse = self.hidden = False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif c == 4:
                self.underline = True
            elif c == 24:
                self.underline = False
            elif c == 5:
                self.blink = True
            elif c == 25:
                self.blink = False
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif c == 8:
                self.hidden = True
            elif c == 28:
                self.hidden = False
            elif 30 <= c <= 37 or 90 <= c <= 97:
                self.fg = str(c - 30 if c < 90 else c - 90 + 8)
            elif c == 39:
                self.fg = "d"
            elif 40 <= c <= 47 or 100 <= c <= 107:
                self.bg = str(c - 40 if c < 100 else c - 100 + 8)
            elif c == 49:
                self.bg = "d"
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value, i = "x" + str(codes[i + 2]), i + 2
                else:
                    value, i = "rgb" + "/".join(map(str, codes[i + 2:i + 5])), i + 4
                if c == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1

    def look(self, ch):
        fg, bg = self.fg, self.bg
        if self.reverse:
            fg, bg = ("bg" if bg == "d" else bg), ("fg" if fg == "d" else fg)
        if ch == " " or self.hidden:
            return " " + bg + ("_" if self.underline else "")
        return ch + fg + "/" + bg + ("b" if self.bold else "") + ("_" if self.underline else "") + \
            ("*" if self.blink else "")


def main():
    width = int(sys.argv[1])
    pen = Pen()  # tmux writes only what changes, from the last cell of one row to the next row
    for line in sys.stdin.read().split("\n"):
        cells = []
        pos = 0
        for match in SGR.finditer(line):
            cells += [pen.look(ch) for ch in line[pos:match.start()]]
            pen.apply(match.group(1))
            pos = match.end()
        cells += [pen.look(ch) for ch in line[pos:]]
        cells = cells[:width]
        # tmux leaves out the erased cells that end a row, whatever their colour: blanks at the
        # end of a row are compared as no cells at all.
        while cells and cells[-1].startswith(" ") and not cells[-1].endswith("_"):
            cells.pop()
        print("|".join(cells))


main()
