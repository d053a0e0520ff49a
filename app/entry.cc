#include "app/entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <memory>

#include "app/colour_argument.h"
#include "app/command_line.h"
#include "app/reader.h"
#include "book/book_image.h"
#include "console/tty_terminal.h"
#include "output/plain_text.h"
#include "text/strings.h"

namespace quire {

namespace {

// QUIRE_PRINTER; an empty value counts as not set.
std::optional<std::string> PrinterDestination() {
  const char* value = std::getenv("QUIRE_PRINTER");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// QUIRE_STALL_MS: a shorter stall limit for T and P, in milliseconds (1 to the usual limit), so
// that a test need not wait the whole limit out. Any other value is ignored.
int StallLimitMs() {
  const char* value = std::getenv("QUIRE_STALL_MS");
  if (value == nullptr || *value == '\0' || std::strspn(value, "0123456789") != std::strlen(value)) {
    return kStallLimitMs;
  }
  if (std::strlen(value) > 5) return kStallLimitMs;
  const int ms = std::atoi(value);
  return ms >= 1 && ms <= kStallLimitMs ? ms : kStallLimitMs;
}

// Standard output is a pipe or a file: the book's text goes there, as a pager writes a file it
// is not showing.
int WriteText(BookImage& image, const ReaderIdentity& identity) {
  Book book(image);
  LineDecoder decoder(book);
  if (WriteBookText(decoder, RepeatChar(' ', image.MarginWidth()), stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write the text: %s\n", identity.program.c_str(), std::strerror(errno));
  return 1;
}

// The terminal's whole screen, until the user quits.
int ShowBook(BookImage& image, const ColourArgument& colour, const ReaderIdentity& identity,
             std::span<uint8_t> swap_region) {
  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", identity.program.c_str(), error.c_str());
    return 1;
  }
  const TerminalSize size = terminal->Size();
  if (size.columns < kMinimumColumns || size.rows < kMinimumRows) {
    terminal.reset();
    std::fprintf(stderr, "%s: the terminal is %d x %d; Quire needs at least %d x %d\n",
                 identity.program.c_str(), size.columns, size.rows, kMinimumColumns, kMinimumRows);
    return 1;
  }
  const ReaderSettings settings = {
      .printer = PrinterDestination(), .stall_limit_ms = StallLimitMs(), .swap_region = swap_region};
  Reader reader(*terminal, image, settings);
  if (reader.Initialise(colour)) reader.Run();
  reader.Shutdown();
  return 0;
}

}  // namespace

int RunReader(std::string_view argv0, const std::vector<std::string>& args,
              std::span<const uint8_t, kImageSize> bound_image, std::span<uint8_t> swap_region) {
  BookImage image = BookImage::View(bound_image);
  const ReaderIdentity identity = IdentityOf(argv0, image);
  // The arguments are judged before the terminal is touched, so that the message is all the user
  // sees and stays on the screen, and so that --help and --version work with no terminal at all.
  const InfoRequest info = ReadInfoRequest(args);
  if (info != InfoRequest::kNone) {
    std::fputs(InfoText(info, identity).c_str(), stdout);
    return 0;
  }
  if (const std::optional<std::string> option = UnknownOption(args)) {
    std::fputs(UnknownOptionText(*option, identity).c_str(), stderr);
    return kUsageExitCode;
  }
  const ColourArgument colour = ReadColourArgument(args);
  if (colour.invalid) {
    std::fputs(kInvalidColourMessage, stdout);
    return 0;
  }
  if (isatty(STDOUT_FILENO) == 0) return WriteText(image, identity);
  return ShowBook(image, colour, identity, swap_region);
}

}  // namespace quire
