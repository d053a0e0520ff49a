// The two arguments that ask the reader about itself instead of showing the book.
#pragma once

#include <string>
#include <vector>

namespace quire {

enum class InfoRequest { kNone, kHelp, kVersion };

// Reads the arguments after the program name. Only a single argument that is exactly "--help" or
// "--version" asks; anything else is left to the colour argument, so that "--helpx" is a bad
// colour number and "--help x", two arguments, is not looked at at all.
InfoRequest ReadInfoRequest(const std::vector<std::string>& args);

// What the reader prints for a request: for --help what it is, its command line and its keys in
// short; for --version "quire" and the version. Empty for kNone.
std::string InfoText(InfoRequest request);

}  // namespace quire
