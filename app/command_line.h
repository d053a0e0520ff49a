// The two arguments that ask the reader about itself instead of showing the book.
#pragma once

#include <string>
#include <vector>

namespace quire {

enum class InfoRequest { kNone, kHelp, kVersion };

// Reads the arguments after the program name. An argument that is exactly "--help" or "--version"
// asks wherever it stands, the first of them when both do; anything else is left to the colour
// argument, so that "--helpx" is a bad colour number.
InfoRequest ReadInfoRequest(const std::vector<std::string>& args);

// What the reader prints for a request: for --help what it is, its command line and its keys in
// short; for --version "quire" and the version. Empty for kNone.
std::string InfoText(InfoRequest request);

}  // namespace quire
