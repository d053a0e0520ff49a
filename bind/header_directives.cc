/*
 * Checks the directives that describe a whole book and stores their values in the caller's
 * settings. A caller splits a line into name and value, asks whether the name is known, then
 * applies it; Apply picks the reading by name: text, list entry, number or word. Each Apply call
 * first notes the line, the column and the error target, which the private helpers use to report a
 * refusal. The record of names already given lasts as long as the object, so one object must serve
 * a whole header for repeats to be noticed.
 */
#include "bind/header_directives.h"

#include <optional>

#include "bind/text_line.h"
#include "book/book_image.h"
#include "text/utf8.h"

namespace quire {
namespace {

// A name added here also needs its own branch in Apply, where whatever matches no earlier test is
// read as @packed.
constexpr std::string_view kNames[] = {"title",  "heading", "info",   "menu-style",
                                       "scheme", "margin",  "output", "packed"};
constexpr std::string_view kSectionLevel = "section-level";
constexpr int kDeepestHeading = 6;

// A whole number from lowest to highest written in decimal digits only.
std::optional<int> SmallNumber(std::u32string_view value, int lowest, int highest) {
  // Three digits at most keep the sum within 999, so it cannot overflow. Leading zeros count as
  // digits: "007" gives 7, but "0018" is refused for its length.
  if (value.empty() || value.size() > 3) return std::nullopt;
  int n = 0;
  for (const char32_t c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<int>(c - '0');
  }
  if (n < lowest || n > highest) return std::nullopt;
  return n;
}

}  // namespace

// The first character is skipped unseen, so the caller must pass a line that starts with "@". For
// "@title  My book" the name ends before index 6, the value starts at index 8, and value_column is
// 9, as columns count from 1.
DirectiveParts SplitDirective(std::u32string_view chars) {
  const auto blank = [](char32_t c) { return c == ' ' || c == '\t'; };
  DirectiveParts parts;
  size_t i = 1;
  while (i < chars.size() && !blank(chars[i])) parts.name += chars[i++];
  while (i < chars.size() && blank(chars[i])) ++i;
  size_t end = chars.size();
  while (end > i && blank(chars[end - 1])) --end;
  parts.value = chars.substr(i, end - i);
  parts.value_column = static_cast<int>(i) + 1;
  return parts;
}

std::string Utf8(std::u32string_view chars) {
  std::string s;
  for (const char32_t c : chars) s += EncodeUtf8(c);
  return s;
}

// Only a reference to the settings is kept, so they must outlive this object.
HeaderDirectives::HeaderDirectives(BookSettings& settings, bool with_section_level)
    : settings_(settings), with_section_level_(with_section_level) {}

bool HeaderDirectives::Knows(std::string_view name) const {
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return with_section_level_ && name == kSectionLevel;
}

// The name must be one that Knows accepts, as no check is made here. A false return means the
// error has been filled in and the caller should stop.
bool HeaderDirectives::Apply(const std::string& name, std::u32string_view value, int line, int value_column,
                             Diagnostic& error) {
  line_ = line;
  value_column_ = value_column;
  error_ = &error;
  BookSettings& s = settings_;
  if (name == "heading" || name == "info") {
    // A repeated emplace leaves the first entry alone, so given() keeps the line of the first
    // heading or info line.
    given_.emplace(name, line);
    if (name == "heading")
      return ListValue(value, "heading", "headings", kHeadingCapacity, kMaxHeadings, s.headings);
    return ListValue(value, "info line", "info lines", kInfoLineCapacity, kMaxInfoLines, s.info_lines);
  }
  // The name is recorded before its value is read, so even a refused value counts as the one time
  // it may be given.
  if (!SeenOnce(name)) return false;
  if (name == "title") return Value(value, "title", kTitleCapacity, s.title);
  if (name == "menu-style") return Number(value, name, 1, 3, s.menu_style);
  if (name == "scheme") return Number(value, name, 0, 18, s.scheme);
  if (name == "margin") return Number(value, name, 0, 80, s.margin);
  // The stored number is the word's place in this list: none 0, print 1, file 2, both 3. Changing
  // the order would change what is stored.
  if (name == "output") return Choice(value, name, {"none", "print", "file", "both"}, s.output_options);
  if (name == kSectionLevel) return Number(value, name, 1, kDeepestHeading, s.section_level);
  // The index of "yes" is 0, hence the comparison with 0 to get a true value.
  uint8_t answer = 0;
  if (!Choice(value, name, {"yes", "no"}, answer)) return false;
  s.packed = answer == 0;
  return true;
}

bool HeaderDirectives::SeenOnce(const std::string& name) {
  const auto [it, fresh] = given_.emplace(name, line_);
  if (fresh) return true;
  return Fail(1, "@" + name + " given twice (first on line " + std::to_string(it->second) + ")");
}

// One more line of a directive that may be given several times, up to `most`.
bool HeaderDirectives::ListValue(std::u32string_view value, const std::string& what,
                                 const std::string& plural, int capacity, size_t most,
                                 std::vector<std::string>& list) {
  // The count is tested before adding, so the message gives the number this entry would have made:
  // with 5 allowed, the sixth is reported as 6.
  if (list.size() == most) {
    return Fail(1, "too many " + plural + ": " + std::to_string(most + 1) + " (at most " +
                       std::to_string(most) + ")");
  }
  // The entry is made first because Value writes into an existing string, here the new last one.
  list.emplace_back();
  return Value(value, what, capacity, list.back());
}

// A value that must be one of a few words; the field gets the word's index.
bool HeaderDirectives::Choice(std::u32string_view value, const std::string& name,
                              std::initializer_list<std::string_view> words, uint8_t& field) {
  const std::string text = Utf8(value);
  std::string listed;
  uint8_t index = 0;
  for (const std::string_view word : words) {
    if (text == word) {
      field = index;
      return true;
    }
    ++index;
    // The index has already moved on, so it equals the number of words just when the last one is
    // added. The result reads "none, print, file or both", or "yes or no" for two words.
    listed += (listed.empty() ? "" : index == words.size() ? " or " : ", ") + std::string(word);
  }
  return Fail(value_column_, "@" + name + " must be " + listed + ", not '" + text + "'");
}

bool HeaderDirectives::Number(std::u32string_view value, const std::string& name, int lowest, int highest,
                              uint8_t& field) {
  const auto n = SmallNumber(value, lowest, highest);
  if (!n) {
    return Fail(value_column_, "@" + name + " must be a number from " + std::to_string(lowest) + " to " +
                                   std::to_string(highest) + ", not '" + Utf8(value) + "'");
  }
  // The bounds passed by Apply stay within 0 to 80, so the value fits the byte.
  field = static_cast<uint8_t>(*n);
  return true;
}

bool HeaderDirectives::Value(std::u32string_view value, const std::string& what, int capacity,
                             std::string& field) {
  const TextValueResult converted = ConvertTextValue(value);
  // Both columns count from 1, hence the 1 taken off: a value from column 9 with a fault at its
  // third character is reported at column 11.
  if (!converted.ok) return Fail(value_column_ + converted.column - 1, converted.message);
  // The limit applies to the converted bytes, not to the characters as written. The field is
  // assigned only once both checks have passed.
  if (converted.bytes.size() > static_cast<size_t>(capacity)) {
    return Fail(value_column_ + capacity, what + " is too long: " + std::to_string(converted.bytes.size()) +
                                              " characters (at most " + std::to_string(capacity) + ")");
  }
  field = converted.bytes;
  return true;
}

// Returns false in every case, so that a check can report and leave in one return statement.
bool HeaderDirectives::Fail(int column, std::string message) {
  *error_ = {line_, column, std::move(message)};
  return false;
}

}  // namespace quire
