// What a character that code page 437 lacks is shown as: its nearest code page 437 form, from one
// table of data. Typographic quotes, dashes and the ellipsis become their plain forms, ©, ® and ™
// their letters in parentheses or as "TM", € "EUR", the spaces of other widths a blank, a letter
// with an accent the code page lacks the nearest letter it has (the same letter with fewer
// accents, or its base letter), Greek and Cyrillic letters a Latin transliteration (ELOT 743 for
// Greek, the BGN/PCGN system without diacritics for Cyrillic), frame pieces the PC frame piece of
// the same shape, and marks that take no room (combining accents, zero-width spaces, variation
// selectors) nothing. Everything else is "?".
#pragma once

#include <span>
#include <string_view>

namespace quire {

// One row of the table: the character, or the characters from `code_point` to `last`, and the code
// page 437 bytes they are shown as (none for a mark that takes no room).
struct Transliteration {
  char32_t code_point;
  std::string_view shown;
  char32_t last = 0;  // 0: the row is for `code_point` alone
};

inline constexpr std::string_view kUnknownForm = "?";

// The bytes a character that code page 437 lacks is shown as: its row's, or kUnknownForm. Meant for
// characters that Cp437FromCodePoint finds no byte for; the table holds none that it does.
std::string_view NearestCp437Form(char32_t c);

// Every row, sorted by code point, the ranges not overlapping.
std::span<const Transliteration> TransliterationTable();

}  // namespace quire
