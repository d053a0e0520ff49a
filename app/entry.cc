#include "app/entry.h"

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

}  // namespace

int RunReader(const std::vector<std::string>& args, std::span<const uint8_t, kImageSize> bound_image,
              std::span<uint8_t> swap_region) {
  // The arguments are judged before the terminal is touched, so that the message is all the user
  // sees and stays on the screen, and so that --help and --version work with no terminal at all.
  const InfoRequest info = ReadInfoRequest(args);
  if (info != InfoRequest::kNone) {
    std::fputs(InfoText(info).c_str(), stdout);
    return 0;
  }
  const ColourArgument colour = ReadColourArgument(args);
  if (colour.invalid) {
    std::fputs(kInvalidColourMessage, stdout);
    return 0;
  }
  std::string error;
  std::unique_ptr<TtyTerminal> terminal = TtyTerminal::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "quire: %s\n", error.c_str());
    return 1;
  }
  const TerminalSize size = terminal->Size();
  if (size.columns < kMinimumColumns || size.rows < kMinimumRows) {
    terminal.reset();
    std::fprintf(stderr, "quire: the terminal is %d x %d; Quire needs at least %d x %d\n",
                 size.columns, size.rows, kMinimumColumns, kMinimumRows);
    return 1;
  }
  BookImage image = BookImage::View(bound_image);
  const ReaderSettings settings = {
      .printer = PrinterDestination(), .stall_limit_ms = StallLimitMs(), .swap_region = swap_region};
  Reader reader(*terminal, image, settings);
  if (reader.Initialise(colour)) reader.Run();
  reader.Shutdown();
  return 0;
}

}  // namespace quire
