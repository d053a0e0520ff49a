// Names for the cases of parameterized tests, made from a case's own text: letters and digits as
// they are, every other byte as a word, the parts joined by "_". The same in every build (never
// the bytes of a value), and usable with --gtest_filter and ctest -R.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quire::testing {

// The word for one byte that is not a letter or a digit.
inline std::string ByteWord(unsigned char byte) {
  static constexpr struct {
    unsigned char byte;
    const char* word;
  } kWords[] = {
      {' ', "space"}, {'-', "minus"}, {'+', "plus"}, {'$', "dollar"}, {'.', "dot"}, {',', "comma"},
      {'/', "slash"}, {'\\', "backslash"}, {'~', "tilde"}, {'[', "bracket"}, {']', "unbracket"},
      {'{', "brace"}, {'}', "unbrace"}, {'(', "paren"}, {')', "unparen"}, {'<', "less"}, {'>', "greater"},
      {':', "colon"}, {';', "semicolon"}, {'=', "equals"}, {'_', "underscore"}, {'#', "hash"},
      {'%', "percent"}, {'*', "star"}, {'?', "question"}, {'!', "bang"}, {'@', "at"}, {'&', "and"},
      {'|', "bar"}, {'"', "quote"}, {'\'', "apostrophe"}, {'^', "caret"}, {'`', "backtick"},
      {'\x1b', "esc"}, {'\r', "cr"}, {'\n', "lf"}, {'\t', "tab"}, {'\b', "backspace"}, {'\x7f', "del"},
      {'\0', "nul"},
  };
  for (const auto& known : kWords) {
    if (known.byte == byte) return known.word;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "x%02X", byte);
  return hex;
}

// `text` as a name; "empty" for no text.
inline std::string CaseName(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  bool in_word = false;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    const bool letter_or_digit = byte < 0x80 && std::isalnum(byte);
    if (!name.empty() && !(letter_or_digit && in_word)) name += '_';
    name += letter_or_digit ? std::string(1, ch) : ByteWord(byte);
    in_word = letter_or_digit;
  }
  return name;
}

// The names of several texts, joined by "_and_"; `none` for no texts at all.
inline std::string CaseName(const std::vector<std::string>& texts, std::string_view none) {
  if (texts.empty()) return std::string(none);
  std::string name;
  for (const std::string& text : texts) name += (name.empty() ? "" : "_and_") + CaseName(text);
  return name;
}

}  // namespace quire::testing
