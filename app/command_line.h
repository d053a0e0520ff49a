// What the command line asks of the reader beside a colour scheme: --help and --version, which
// speak of the reader and its book instead of showing the book, and the options it does not know.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"

namespace quire {

enum class InfoRequest { kNone, kHelp, kVersion };

// The title of the project's own guide, the book the build binds into quire.
inline constexpr std::string_view kGuideTitle = "The Quire Guide";

// Exit code for a command line the reader does not understand.
inline constexpr int kUsageExitCode = 2;

// Whom --help and --version speak of.
struct ReaderIdentity {
  std::string program = "quire";  // the name the reader was started by, without its folder
  std::string title;              // the book's title, in UTF-8
  // The book is the guide or the unbound reader's note: the text points to the guide, which is
  // installed with quire; another book may travel where no quire is.
  bool names_guide = true;
};

// From argv[0] and the book held: the guide and the unbound reader are known by their titles.
ReaderIdentity IdentityOf(std::string_view argv0, const BookImage& image);

// Reads the arguments after the program name. An argument that is exactly "--help" or "--version"
// asks wherever it stands, the first of them when both do.
InfoRequest ReadInfoRequest(const std::vector<std::string>& args);

// The first argument that starts with "-" and is neither --help, --version nor a number as the
// colour argument reads one ("-1" is a number, a bad scheme); nothing when there is none.
std::optional<std::string> UnknownOption(const std::vector<std::string>& args);

// What the reader prints for a request: for --help what it is, its command line and its keys in
// short; for --version the version, with the book's title for a book other than the guide.
// Empty for kNone.
std::string InfoText(InfoRequest request, const ReaderIdentity& identity);

// Standard error's text for an unknown option: what is wrong, then the usage. Control bytes in
// the option are shown as "^" and a letter, so that none reaches the terminal.
std::string UnknownOptionText(std::string_view option, const ReaderIdentity& identity);

}  // namespace quire
