/*
 * Sorts the arguments that are not a colour scheme and words the replies to them. IdentityOf first
 * settles the program's name and the book's title, and InfoText and UnknownOptionText build their
 * text from that identity. Both names pass through Visible as the identity is built, so the text
 * functions insert them unchanged; an option comes straight from the user and is converted when
 * its message is made.
 */
#include "app/command_line.h"

#include "app/book_area.h"
#include "app/colour_argument.h"
#include "text/cp437.h"
#include "version.h"

namespace quire {
namespace {

constexpr std::string_view kDescription =
    "Shows the book bound into this reader, full screen, in a terminal of at\n"
    "least 80 columns and 24 rows. With its output not a terminal (a pipe or a\n"
    "file) it writes the book's text there instead.\n";

constexpr std::string_view kOptionsAndKeys =
    "  SCHEME     a colour scheme, 0 to 18, to start with instead of the book's own\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Keys: Down, Up, Space a line; PgDn, PgUp a page; Home, End the first or the\n"
    "last page; Right, Left, Tab, Shift-Tab pan; Alt-C the next colours; I the\n"
    "information window; M, F10, Esc the section menu; F find; R find again\n"
    "(Enter too, right after a find); T send to a file and P print, when the\n"
    "book allows them; X run a program; Q quit.\n";

constexpr std::string_view kGuideLine = "The whole guide: man quire\n";

std::string Usage(const ReaderIdentity& identity) {
  return "Usage: " + identity.program + " [SCHEME]\n       " + identity.program + " --help | --version\n";
}

// What the book is called in a sentence: its title, or the program's name when it has none.
std::string BookName(const ReaderIdentity& identity) {
  return identity.title.empty() ? identity.program : identity.title;
}

std::string HelpText(const ReaderIdentity& identity) {
  std::string text;
  if (!identity.names_guide) text += BookName(identity) + ", a book in a Quire reader.\n\n";
  text += Usage(identity);
  text += '\n';
  text += kDescription;
  text += '\n';
  text += kOptionsAndKeys;
  if (identity.names_guide) text.append("\n").append(kGuideLine);
  return text;
}

std::string VersionText(const ReaderIdentity& identity) {
  const std::string version = std::string("quire ") + kVersion;
  if (identity.names_guide) return version + "\n" + std::string(kGuideLine);
  return BookName(identity) + ", a book in a Quire reader (" + version + ")\n";
}

// Control bytes as "^" and the letter that names them, DEL as "^?".
std::string Visible(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      shown += '^';
      // Flipping bit 0x40 gives both forms: ESC, 0x1B, becomes 0x5B, "[", and DEL, 0x7F, becomes
      // 0x3F, "?".
      shown += static_cast<char>(b ^ 0x40);
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string TrimmedTitle(const BookImage& image) {
  std::string title = Cp437ToUtf8(image.BookTitle());
  // For a title of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole title
  // is erased and BookName falls back to the program's name.
  title.erase(title.find_last_not_of(' ') + 1);
  title.erase(0, title.find_first_not_of(' '));
  return title;
}

}  // namespace

ReaderIdentity IdentityOf(std::string_view argv0, const BookImage& image) {
  ReaderIdentity identity;
  // With no "/" in the name, npos + 1 wraps to 0 and the whole of it is kept. An empty argv[0], or
  // one that ends in "/", leaves nothing, and the default "quire" stands.
  const std::string_view program = argv0.substr(argv0.find_last_of('/') + 1);
  if (!program.empty()) identity.program = Visible(program);
  identity.title = Visible(TrimmedTitle(image));
  identity.names_guide = identity.title == kGuideTitle || identity.title == kUnboundTitle;
  return identity;
}

InfoRequest ReadInfoRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help") return InfoRequest::kHelp;
    if (arg == "--version") return InfoRequest::kVersion;
  }
  return InfoRequest::kNone;
}

std::optional<std::string> UnknownOption(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!arg.starts_with('-') || arg == "--help" || arg == "--version") continue;
    // The same six-character cut as in ReadColourArgument, so the two agree on what is a number:
    // "-1" passes here and is then refused there as a scheme out of range, while "-x" is returned
    // as unknown.
    if (!ReadInteger(arg.substr(0, 6))) return arg;
  }
  return std::nullopt;
}

std::string InfoText(InfoRequest request, const ReaderIdentity& identity) {
  if (request == InfoRequest::kHelp) return HelpText(identity);
  if (request == InfoRequest::kVersion) return VersionText(identity);
  return "";
}

std::string UnknownOptionText(std::string_view option, const ReaderIdentity& identity) {
  return identity.program + ": unknown option '" + Visible(option) + "'\n" + Usage(identity);
}

}  // namespace quire
