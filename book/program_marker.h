// The program marker a plain line may begin with, "[X", options, a colon, the command and "]",
// before the line's visible text: the one reading of it that the screen (which hides it), the
// find (which counts what is hidden) and the launcher (which runs it) share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quire {

inline constexpr std::string_view kScreenOnlyMark = "-C-";
inline constexpr std::string_view kProgramMarkerStart = "[X";
inline constexpr size_t kMaxCommandText = 80;

struct ProgramMarker {
  bool no_pause = false;   // -P: back to the page at once after a run
  bool no_swap = false;    // -S: the reader stays in memory while the program runs
  std::string name;        // as written; up to the command text's first blank
  std::string parameters;  // after that blank, leading blanks removed, the rest as written
  size_t length = 0;       // characters of the marker, its "]" included: the visible text follows
  size_t command_length = 0;  // characters between the colon and the "]"
  bool CommandTooLong() const { return command_length > kMaxCommandText; }
};

// The marker at the start of `text` (a line's plain text with the emphasis codes kept), when the
// marker's grammar covers it: "[X" (a capital X), up to two options (blanks, "-" and a letter: P
// or p, S or s; other letters are passed over), anything else up to the first colon, then the
// command text up to the first "]" from the second character after the colon on, at most 80
// characters. Empty for any other text, a marker without a colon, without that "]" or with a
// longer command text included.
std::optional<ProgramMarker> ReadProgramMarker(std::string_view text);
// The same reading with a command text of any length: a marker whose command is too long to run
// is still a marker, for the run to say so.
std::optional<ProgramMarker> ReadProgramMarkerOfAnyLength(std::string_view text);

// What a text that begins with "[X" lacks for ReadProgramMarkerOfAnyLength to read a marker in
// it: the colon after the options (with or without any "]" after "[X", for without one the screen
// hides the whole text), or the "]" after the colon. kNothing for a marker and for a text that
// does not begin with "[X".
enum class MarkerLack { kNothing, kColon, kColonAndBracket, kBracket };
MarkerLack WhatMarkerLacks(std::string_view text);

// How many leading characters of `text` the screen does not show: the screen-only mark; else a
// program marker, as ReadProgramMarker reads it, or, where its grammar does not cover the text,
// up to the first "]" after "[X" (the whole text when there is none); else none.
size_t HiddenPrefixLength(std::string_view text);

}  // namespace quire
