/*
 * Parses a program marker at the very start of a line's plain text and measures how much of that
 * text the screen hides. One parser fills the marker or names the missing delimiter, and the
 * public functions differ in how they treat its answer and the command length limit. Nothing is
 * kept between calls.
 */
#include "book/program_marker.h"

namespace quire {

namespace {

// One option slot: blanks, then "-" and a letter, both passed over; a slot that finds no "-"
// passes over its blanks only.
void ReadOption(std::string_view text, size_t& i, ProgramMarker& marker) {
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size() || text[i] != '-') return;
  ++i;
  if (i >= text.size()) return;
  // The character after "-" is consumed whatever it is; letters other than P and S set nothing.
  const char letter = text[i++];
  if (letter == 'P' || letter == 'p') marker.no_pause = true;
  if (letter == 'S' || letter == 's') marker.no_swap = true;
}

void SplitCommand(std::string_view command, ProgramMarker& marker) {
  const size_t blank = command.find(' ');
  // Without a blank, the whole command is the name; a leading blank leaves the name empty.
  marker.name = std::string(command.substr(0, blank));
  if (blank == std::string_view::npos) return;
  const size_t first = command.find_first_not_of(' ', blank);
  if (first != std::string_view::npos) marker.parameters = std::string(command.substr(first));
}

// Reads the marker at the start of `text` into `marker`, or says what it lacks.
MarkerLack ReadMarker(std::string_view text, ProgramMarker& marker) {
  size_t i = kProgramMarkerStart.size();
  ReadOption(text, i, marker);
  ReadOption(text, i, marker);
  const size_t colon = text.find(':', i);
  if (colon == std::string_view::npos) {
    const bool bracket = text.find(']', kProgramMarkerStart.size()) != std::string_view::npos;
    return bracket ? MarkerLack::kColon : MarkerLack::kColonAndBracket;
  }
  // A "]" right after the colon belongs to the command text.
  const size_t close = text.find(']', colon + 2);
  if (close == std::string_view::npos) return MarkerLack::kBracket;
  const std::string_view command = text.substr(colon + 1, close - colon - 1);
  SplitCommand(command, marker);
  // Counted from the start of the text, closing bracket included, so it serves directly as the
  // hidden length.
  marker.length = close + 1;
  marker.command_length = command.size();
  return MarkerLack::kNothing;
}

}  // namespace

std::optional<ProgramMarker> ReadProgramMarker(std::string_view text) {
  std::optional<ProgramMarker> marker = ReadProgramMarkerOfAnyLength(text);
  if (marker && marker->CommandTooLong()) return std::nullopt;
  return marker;
}

std::optional<ProgramMarker> ReadProgramMarkerOfAnyLength(std::string_view text) {
  if (!text.starts_with(kProgramMarkerStart)) return std::nullopt;
  ProgramMarker marker;
  if (ReadMarker(text, marker) != MarkerLack::kNothing) return std::nullopt;
  return marker;
}

MarkerLack WhatMarkerLacks(std::string_view text) {
  // Text that does not begin as a marker also gives kNothing, so that result alone does not prove
  // a marker is present.
  if (!text.starts_with(kProgramMarkerStart)) return MarkerLack::kNothing;
  ProgramMarker marker;
  return ReadMarker(text, marker);
}

size_t HiddenPrefixLength(std::string_view text) {
  if (text.starts_with(kScreenOnlyMark)) return kScreenOnlyMark.size();
  if (!text.starts_with(kProgramMarkerStart)) return 0;
  if (const std::optional<ProgramMarker> marker = ReadProgramMarker(text)) return marker->length;
  // An incomplete marker or one with too long a command is still hidden, through its first "]" or,
  // without one, to the end of the text.
  const size_t close = text.find(']', kProgramMarkerStart.size());
  return close == std::string_view::npos ? text.size() : close + 1;
}

}  // namespace quire
