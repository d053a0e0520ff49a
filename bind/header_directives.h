// The directives that describe a book as a whole: @title, @heading, @info, @scheme, @margin,
// @menu-style, @output and @packed, and for Markdown @section-level. The book source's header, a
// Markdown file's front block and the command line's --set all go through this one reading, so
// that a value is checked the same way and refused with the same message wherever it is written.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "bind/book_source.h"

namespace quire {

class HeaderDirectives {
 public:
  // `with_section_level`: whether @section-level is one of them (it is for Markdown alone).
  HeaderDirectives(BookSettings& settings, bool with_section_level);

  bool Knows(std::string_view name) const;
  // Sets what the directive `name` says. Its value starts at column `value_column` of source line
  // `line`. False, with `error` set, when the value is refused or a single-valued directive comes
  // a second time.
  bool Apply(const std::string& name, std::u32string_view value, int line, int value_column,
             Diagnostic& error);
  // The directives given so far, each with the line that first gave it.
  const std::map<std::string, int>& given() const { return given_; }

 private:
  bool SeenOnce(const std::string& name);
  bool ListValue(std::u32string_view value, const std::string& what, const std::string& plural, int capacity,
                 size_t most, std::vector<std::string>& list);
  bool Choice(std::u32string_view value, const std::string& name,
              std::initializer_list<std::string_view> words, uint8_t& field);
  bool Number(std::u32string_view value, const std::string& name, int lowest, int highest, uint8_t& field);
  bool Value(std::u32string_view value, const std::string& what, int capacity, std::string& field);
  bool Fail(int column, std::string message);

  BookSettings& settings_;
  bool with_section_level_;
  std::map<std::string, int> given_;
  int line_ = 0;
  int value_column_ = 0;
  Diagnostic* error_ = nullptr;
};

// A directive line ("@name value") split into its name and its value, the value without the
// blanks around it.
struct DirectiveParts {
  std::u32string name;
  std::u32string value;
  int value_column = 0;  // where the value starts, or just past the name when it is empty
};
DirectiveParts SplitDirective(std::u32string_view chars);

// The characters as UTF-8, for messages.
std::string Utf8(std::u32string_view chars);

}  // namespace quire
