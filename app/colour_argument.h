// The reader's one command-line argument: a colour scheme number.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quire {

inline constexpr const char* kInvalidColourMessage = "\nValid colours 0..18\n";

struct ColourArgument {
  bool invalid = false;         // the reader prints the message and ends
  std::optional<int> scheme;    // a valid scheme number, when one was given
};

// Reads the arguments after the program name. Only a single argument is looked at; with none or
// with two or more, no scheme is chosen and nothing is wrong. Its first six characters are read
// as an integer: leading blanks, an optional sign, then decimal digits or "$" and hexadecimal
// digits; it must lie in 0..18.
ColourArgument ReadColourArgument(const std::vector<std::string>& args);

// The integer reading on its own; nullopt for any text that is not a whole number in 32 bits.
std::optional<long long> ReadInteger(const std::string& text);

}  // namespace quire
