// Turning the characters of one source line into the bytes the book stores: code page 437, the
// brace markup of text lines, and the checks that keep a character from silently becoming a
// byte with a meaning of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct TextLineResult {
  bool ok = false;
  std::string bytes;
  int column = 0;  // of the fault, counting characters from 1
  std::string message;
};
using TextValueResult = TextLineResult;

// A text line: "{u}", "{b}", "{i}" and their closing forms become the emphasis codes, "{xHH}" any
// byte but 0Dh, "{{" and "}}" braces, "{}" nothing, and a leading "@@" a single "@". Tabs stay
// tabs.
TextLineResult ConvertTextLine(std::u32string_view chars);

// A directive's value (title, heading, info line, menu title): plain characters, braces included.
TextValueResult ConvertTextValue(std::u32string_view chars);

}  // namespace quire
