#include "app/command_line.h"

#include <string_view>

#include "version.h"

namespace quire {
namespace {

constexpr std::string_view kUsage =
    "Usage: quire [SCHEME]\n"
    "       quire --help | --version\n"
    "\n"
    "Shows the book bound into this reader, full screen, in a terminal of at\n"
    "least 80 columns and 24 rows.\n"
    "\n"
    "  SCHEME     a colour scheme, 0 to 18, to start with instead of the book's own\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Keys: Down, Up, Space a line; PgDn, PgUp a page; Home, End the first or the\n"
    "last page; Right, Left, Tab, Shift-Tab pan; Alt-C the next colours; I the\n"
    "information window; M, F10, Esc the section menu; F find; R find again\n"
    "(Enter too, right after a find); T send to a file and P print, when the\n"
    "book allows them; X run a program; Q quit.\n"
    "\n"
    "The whole guide: man quire\n";

}  // namespace

InfoRequest ReadInfoRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help") return InfoRequest::kHelp;
    if (arg == "--version") return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::string InfoText(InfoRequest request) {
  if (request == InfoRequest::kHelp) return std::string(kUsage);
  if (request == InfoRequest::kVersion) return std::string("quire ") + kVersion + "\n";
  return "";
}

}  // namespace quire
