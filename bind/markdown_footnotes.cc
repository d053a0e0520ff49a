#include "bind/markdown_footnotes.h"

#include <algorithm>

namespace quire {
namespace {

// The indentation that makes a line part of a definition after an empty line, and the most that is
// taken off a later line of one.
constexpr size_t kNoteIndent = 4;

// One line of the text: [start, end) without its line end (LF, or CR LF), and where the next starts.
struct Line {
  size_t start = 0, end = 0, next = 0;
};

Line LineAt(std::string_view text, size_t start) {
  const size_t newline = text.find('\n', start);
  Line line{start, newline == std::string_view::npos ? text.size() : newline, 0};
  line.next = newline == std::string_view::npos ? text.size() : newline + 1;
  if (line.end > line.start && text[line.end - 1] == '\r') --line.end;
  return line;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsLabelChar(uint8_t c) { return c > ' ' && c < 0x7F && c != '[' && c != ']'; }

// The columns of blanks a line starts with (a tab counted as reaching the next 4) and the bytes
// they take, up to `most` columns.
std::pair<size_t, size_t> Indentation(std::string_view line, size_t most) {
  size_t columns = 0, bytes = 0;
  while (bytes < line.size() && IsBlank(line[bytes]) && columns < most) {
    columns = line[bytes] == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    ++bytes;
  }
  return {columns, bytes};
}

// A fence of three or more '`' or '~' after the line's blanks.
struct Fence {
  char mark = 0;  // none
  size_t length = 0;
  bool alone = false;  // nothing but blanks after it, as a closing fence stands
};

Fence FenceOf(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || (line[start] != '`' && line[start] != '~')) return {};
  const size_t end = std::min(line.find_first_not_of(line[start], start), line.size());
  if (end - start < 3) return {};
  return {line[start], end - start, line.find_first_not_of(" \t", end) == std::string_view::npos};
}

// "[^label]:" after at most three blanks: the offset of the "[" and the label's length.
std::optional<std::pair<size_t, size_t>> DefinitionStart(std::string_view line) {
  const auto [columns, bytes] = Indentation(line, kNoteIndent);
  if (columns > 3 || line.substr(bytes, 2) != "[^") return std::nullopt;
  size_t end = bytes + 2;
  while (end < line.size() && IsLabelChar(static_cast<uint8_t>(line[end]))) ++end;
  if (end == bytes + 2 || line.substr(end, 2) != "]:") return std::nullopt;
  return std::pair{bytes, end - bytes - 2};
}

class FootnoteTaker {
 public:
  FootnoteTaker(std::string_view text, size_t from) : text_(text), at_(from) {}

  Footnotes Take();

 private:
  void Definition(const Line& line, size_t bracket, size_t label_length);
  size_t LaterLines(FootnoteDefinition& note, size_t at);
  void AddLine(FootnoteDefinition& note, size_t source_start, size_t end);
  void Blank(const Line& line);
  std::string_view Text(const Line& line) const { return text_.substr(line.start, line.end - line.start); }

  std::string_view text_;
  size_t at_;
  Footnotes footnotes_;
};

Footnotes FootnoteTaker::Take() {
  Fence fence;  // of the fenced code block the lines are in
  while (at_ < text_.size()) {
    const Line line = LineAt(text_, at_);
    at_ = line.next;
    const Fence this_fence = FenceOf(Text(line));
    if (fence.mark != 0) {
      if (this_fence.mark == fence.mark && this_fence.length >= fence.length && this_fence.alone) fence = {};
    } else if (this_fence.mark != 0) {
      fence = this_fence;
    } else if (const auto start = DefinitionStart(Text(line))) {
      Definition(line, start->first, start->second);
    }
  }
  return std::move(footnotes_);
}

void FootnoteTaker::Definition(const Line& line, size_t bracket, size_t label_length) {
  FootnoteDefinition note;
  const std::string_view chars = Text(line);
  note.label = std::string(chars.substr(bracket + 2, label_length));
  note.offset = line.start + bracket;
  size_t text_start = bracket + 2 + label_length + 2;
  while (text_start < chars.size() && IsBlank(chars[text_start])) ++text_start;
  AddLine(note, line.start + text_start, line.end);
  Blank(line);
  at_ = LaterLines(note, line.next);
  footnotes_.definitions.push_back(std::move(note));
}

// The lines after a definition's first that belong to it; where the text goes on after them.
size_t FootnoteTaker::LaterLines(FootnoteDefinition& note, size_t at) {
  std::vector<Line> empty_lines;
  while (at < text_.size()) {
    const Line line = LineAt(text_, at);
    const std::string_view chars = Text(line);
    if (chars.find_first_not_of(" \t") == std::string_view::npos) {
      empty_lines.push_back(line);
      at = line.next;
      continue;
    }
    const auto [columns, bytes] = Indentation(chars, kNoteIndent);
    const bool belongs = empty_lines.empty() ? columns > 0 : columns >= kNoteIndent;
    if (!belongs || DefinitionStart(chars.substr(bytes))) break;
    for (const Line& empty : empty_lines) {
      AddLine(note, empty.start, empty.start);
      Blank(empty);
    }
    empty_lines.clear();
    AddLine(note, line.start + bytes, line.end);
    Blank(line);
    at = line.next;
  }
  // Empty lines after the definition are the text's own.
  return empty_lines.empty() ? at : empty_lines.front().start;
}

void FootnoteTaker::AddLine(FootnoteDefinition& note, size_t source_start, size_t end) {
  if (!note.line_starts.empty()) note.text += '\n';
  note.line_starts.emplace_back(note.text.size(), source_start);
  note.text.append(text_.substr(source_start, end - source_start));
}

void FootnoteTaker::Blank(const Line& line) {
  if (footnotes_.blanked.empty()) footnotes_.blanked = std::string(text_);
  std::fill(footnotes_.blanked.begin() + static_cast<std::ptrdiff_t>(line.start),
            footnotes_.blanked.begin() + static_cast<std::ptrdiff_t>(line.end), ' ');
}

}  // namespace

size_t FootnoteDefinition::SourceOffset(size_t at) const {
  const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), at,
                                      [](size_t value, const auto& start) { return value < start.first; });
  if (after == line_starts.begin()) return offset;
  const auto& [text_start, source_start] = *std::prev(after);
  return source_start + (at - text_start);
}

Footnotes TakeFootnotes(std::string_view text, size_t from) { return FootnoteTaker(text, from).Take(); }

std::string FoldedLabel(std::string_view label) {
  std::string folded(label);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

void ReplaceReferences(
    std::vector<StyledChar>& chars, std::vector<size_t>& offsets,
    const std::function<std::optional<std::string>(std::string_view, size_t)>& replacement) {
  const auto plain = [&](size_t i, uint8_t byte) {
    return chars[i].byte == byte && !(chars[i].style & kNoBreak);
  };
  std::vector<StyledChar> out_chars;
  std::vector<size_t> out_offsets;
  size_t copied = 0;  // chars before this are in the output
  for (size_t i = 0; i + 1 < chars.size(); ++i) {
    if (!plain(i, '[') || !plain(i + 1, '^')) continue;
    size_t end = i + 2;
    std::string label;
    while (end < chars.size() && IsLabelChar(chars[end].byte) && !(chars[end].style & kNoBreak))
      label += static_cast<char>(chars[end++].byte);
    if (label.empty() || end == chars.size() || !plain(end, ']')) continue;
    const std::optional<std::string> shown = replacement(label, offsets[i]);
    if (!shown) continue;
    out_chars.insert(out_chars.end(), chars.begin() + static_cast<std::ptrdiff_t>(copied),
                     chars.begin() + static_cast<std::ptrdiff_t>(i));
    out_offsets.insert(out_offsets.end(), offsets.begin() + static_cast<std::ptrdiff_t>(copied),
                       offsets.begin() + static_cast<std::ptrdiff_t>(i));
    for (const char c : *shown) out_chars.push_back({static_cast<uint8_t>(c), chars[i].style});
    out_offsets.resize(out_chars.size(), offsets[i]);
    copied = end + 1;
    i = end;
  }
  if (copied == 0) return;
  out_chars.insert(out_chars.end(), chars.begin() + static_cast<std::ptrdiff_t>(copied), chars.end());
  out_offsets.insert(out_offsets.end(), offsets.begin() + static_cast<std::ptrdiff_t>(copied), offsets.end());
  chars.swap(out_chars);
  offsets.swap(out_offsets);
}

}  // namespace quire
