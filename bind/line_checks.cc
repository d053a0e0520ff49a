#include "bind/line_checks.h"

#include "book/line_decoder.h"
#include "book/program_marker.h"

namespace quire {

// What the reader does with a text line that starts with "[X", checked so that the author hears
// of a marker the X command cannot run.
std::optional<std::string> MarkerProblem(std::string_view bytes) {
  switch (WhatMarkerLacks(bytes)) {
    case MarkerLack::kColonAndBracket:
      return "program marker has no ':' and no ']': the reader hides the whole line and cannot "
             "run it";
    case MarkerLack::kColon:
      return "program marker has no ':' before the program name: the reader cannot run it";
    case MarkerLack::kBracket:
      return "program marker has no ']' after the program name: the reader cannot run it";
    case MarkerLack::kNothing:
      break;
  }
  const std::optional<ProgramMarker> marker = ReadProgramMarkerOfAnyLength(bytes);
  if (!marker || !marker->CommandTooLong()) return std::nullopt;
  return "program marker's command is " + std::to_string(marker->command_length) +
         " characters long (at most " + std::to_string(kMaxCommandText) + "): the reader cannot run it";
}

// How long a text line's plain text is (a tab is 8 blanks, emphasis codes are kept): past 255
// characters the find, the printer and files do not see the rest.
std::optional<std::string> LengthProblem(std::string_view bytes) {
  if (bytes.empty() || static_cast<uint8_t>(bytes[0]) == kEsc || bytes[0] == '\0') return std::nullopt;
  size_t length = 0;
  for (const char c : bytes) length += c == '\t' ? 8 : 1;
  return PlainLengthProblem(length);
}

std::optional<std::string> PlainLengthProblem(size_t length) {
  if (length <= kMaxPlainLength) return std::nullopt;
  const std::string limit = std::to_string(kMaxPlainLength);
  return "line is " + std::to_string(length) + " characters long: the find, the printer and files " +
         "see only its first " + limit;
}

}  // namespace quire
