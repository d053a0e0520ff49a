#include "bind/line_checks.h"

namespace quire {
namespace {

// The plain text that the find, the printer and files work on is cut at 255 characters.
constexpr size_t kPlainTextLimit = 255;
constexpr size_t kLongestCommand = 80;

}  // namespace

// What the reader does with a text line that starts with "[X", checked so that the author hears
// of a marker the X command cannot run.
std::optional<std::string> MarkerProblem(std::string_view bytes) {
  if (!bytes.starts_with("[X")) return std::nullopt;
  const size_t colon = bytes.find(':', 2);
  if (colon == std::string_view::npos) {
    if (bytes.find(']') == std::string_view::npos) {
      return "program marker has no ':' and no ']': the reader hides the whole line and cannot "
             "run it";
    }
    return "program marker has no ':' before the program name: the reader cannot run it";
  }
  const size_t close = bytes.find(']', colon + 2);
  if (close == std::string_view::npos) {
    return "program marker has no ']' after the program name: the reader cannot run it";
  }
  if (close - colon - 1 > kLongestCommand) {
    return "program marker's command is " + std::to_string(close - colon - 1) +
           " characters long (at most 80): the reader cannot run it";
  }
  return std::nullopt;
}

// How long a text line's plain text is (a tab is 8 blanks, emphasis codes are kept): past 255
// characters the find, the printer and files do not see the rest.
std::optional<std::string> LengthProblem(std::string_view bytes) {
  if (bytes.empty() || bytes[0] == 0x1B || bytes[0] == 0x00) return std::nullopt;
  size_t length = 0;
  for (const char c : bytes) length += c == '\t' ? 8 : 1;
  return PlainLengthProblem(length);
}

std::optional<std::string> PlainLengthProblem(size_t length) {
  if (length <= kPlainTextLimit) return std::nullopt;
  const std::string limit = std::to_string(kPlainTextLimit);
  return "line is " + std::to_string(length) + " characters long: the find, the printer and files " +
         "see only its first " + limit;
}

}  // namespace quire
