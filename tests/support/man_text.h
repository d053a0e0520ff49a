// A text shaped like a formatted manual page at 80 columns, for measuring what keys cost: section
// headings at the left, paragraphs indented by 7 and wrapped before column 79, option tags with
// their text indented further, empty lines between. Always the same text for the same count.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "book/image_builder.h"

namespace quire::testing {

inline std::vector<std::string> ManPageText(int line_count) {
  static constexpr const char* kWords[] = {
      "the",     "a",        "of",      "to",      "is",        "and",     "in",      "window",
      "session", "command",  "option",  "key",     "pane",      "server",  "client",  "may",
      "be",      "when",     "with",    "for",     "default",   "set",     "this",    "if",
      "are",     "by",       "an",      "which",   "current",   "target",  "format",  "not",
      "or",      "status",   "line",    "each",    "from",      "it",      "buffer",  "will",
      "all",     "terminal", "any",     "flag",    "given",     "specify", "as",      "list",
      "used",    "name",     "mode",    "that",    "new",       "attached", "see",    "below",
      "value",   "string",   "environment", "variable", "copy", "history", "layout", "binding"};
  std::mt19937 engine(4000);
  const auto pick = [&](int n) { return static_cast<int>(engine() % static_cast<uint32_t>(n)); };
  std::vector<std::string> lines;
  const auto paragraph = [&](int indent, int sentences) {
    std::string line(static_cast<size_t>(indent), ' ');
    for (int s = 0; s < sentences; ++s) {
      const int words = 6 + pick(12);
      for (int w = 0; w < words; ++w) {
        std::string word = kWords[pick(static_cast<int>(std::size(kWords)))];
        if (w == words - 1) word += '.';
        if (line.size() + word.size() + 1 > 78) {
          lines.push_back(line);
          line.assign(static_cast<size_t>(indent), ' ');
        }
        if (line.size() > static_cast<size_t>(indent)) line += ' ';
        line += word;
      }
    }
    lines.push_back(line);
    lines.emplace_back();
  };
  while (static_cast<int>(lines.size()) < line_count) {
    std::string heading = kWords[pick(static_cast<int>(std::size(kWords)))];
    for (char& c : heading) c = static_cast<char>(c - 'a' + 'A');
    lines.push_back(heading);
    for (int p = 1 + pick(6); p > 0; --p) {
      if (pick(3) == 0) {
        lines.push_back("       -" + std::string(1, static_cast<char>('a' + pick(26))) + " " +
                        kWords[pick(static_cast<int>(std::size(kWords)))]);
        paragraph(14, 1 + pick(3));
      } else {
        paragraph(7, 1 + pick(5));
      }
    }
  }
  lines.resize(static_cast<size_t>(line_count));
  return lines;
}

// The text bound as a book in the builder's defaults (scheme 0, no margin, no sections).
inline BookImage ManPageBook(const std::vector<std::string>& lines) {
  ImageBuilder builder;
  builder.SetTitle("MANUAL(1)");
  for (const std::string& line : lines) builder.AddLine(line);
  return builder.Build().image;
}

}  // namespace quire::testing
