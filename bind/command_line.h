// The command line of quire-bind: what it asks for, read and checked before anything is read or
// written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/source_reading.h"

namespace quire {

enum class BindMode { kNone, kSource, kImage, kExtract };

struct BindOptions {
  BindMode mode = BindMode::kNone;
  std::vector<std::string> inputs;  // the sources, in order, or the one image or reader
  std::string output;               // "-" is standard output
  std::string reader;
  SourceFormat format = SourceFormat::kAuto;
  bool format_given = false;
  std::vector<std::string> settings;  // of --set, in order
  bool strict = false;                // --strict
  bool view = false;                  // --view: read the book at once instead of writing it
  bool source = false;                // --extract writes a book source
  bool help = false;
  bool version = false;
};

// The options, or nothing with `error` set to what is wrong.
std::optional<BindOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// What --help shows.
std::string_view HelpText();

}  // namespace quire
