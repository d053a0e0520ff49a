#include "bind/markdown_inline.h"

#include <utility>

#include "text/utf8.h"

namespace quire {
namespace {

// The entities every HTML writer knows; any other named one stays as it is written, with a
// warning.
std::optional<char32_t> NamedEntity(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kEntities[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& [known, c] : kEntities) {
    if (name == known) return c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<char32_t> EntityChar(std::string_view entity) {
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::nullopt;
  const std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] != '#') return NamedEntity(body);
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  char32_t value = 0;
  for (const char d : digits) {
    const int digit = d >= '0' && d <= '9'          ? d - '0'
                      : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                      : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                    : -1;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  if (value == 0 || value > 0x10FFFF) return 0xFFFD;  // as CommonMark has it; refused as a character
  return value;
}

uint8_t InlineText::CurrentStyle() const {
  uint8_t style = 0;
  if (em_depth_ > 0) style |= kItalic;
  if (strong_depth_ > 0 || in_heading_) style |= kBold;
  if (code_depth_ > 0) style = kNoBreak;  // code as it stands, emphasis and all
  return style;
}

bool InlineText::AppendText(std::string_view text, size_t offset) {
  const uint8_t style = CurrentStyle();
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8Char(text.substr(i));
    if (c.status != Utf8Char::kChar) return Fail(places_.At(offset + i, "invalid UTF-8"));
    if (!AppendChar(c.code_point, offset + i, style)) return false;
    i += c.length;
  }
  return true;
}

void InlineText::AppendSoftBreak(size_t offset) {
  chars_.push_back({' ', CurrentStyle()});
  offsets_.push_back(offset);
}

void InlineText::AppendHardBreak(size_t offset) {
  chars_.push_back({kHardBreak, 0});
  offsets_.push_back(offset);
}

// Its place in the file is worked out only when the warning or the fault needs it.
std::optional<std::string_view> InlineText::BytesOf(char32_t c, size_t offset) {
  const auto place = [&] {
    const Diagnostic at = places_.At(offset, "");
    return SourcePlace{at.line, at.column};
  };
  Diagnostic error;
  const std::optional<std::string_view> bytes = assembler_.Bytes(c, place, error);
  if (!bytes) Fail(std::move(error));
  return bytes;
}

bool InlineText::AppendChar(char32_t c, size_t offset, uint8_t style) {
  const std::optional<std::string_view> bytes = BytesOf(c, offset);
  if (!bytes) return false;
  for (const char b : *bytes) {
    // A tab between words is a blank like any other; in code it stands.
    const bool blank = b == '\t' && !(style & kNoBreak);
    chars_.push_back({blank ? uint8_t{' '} : static_cast<uint8_t>(b), style});
    offsets_.push_back(offset);
  }
  return true;
}

bool InlineText::AppendEntity(std::string_view entity, size_t offset) {
  if (const auto c = EntityChar(entity)) return AppendChar(*c, offset, CurrentStyle());
  const std::string message = "unknown entity " + std::string(entity) + ": it is shown as it is written";
  warnings_.Add(places_.At(offset, message));
  return AppendText(entity, offset);
}

// Inline code between backticks, so that it stands apart from the prose around it.
bool InlineText::OpenCode(size_t offset) {
  ++code_depth_;
  return AppendMarks('`', 1, true, offset);
}

bool InlineText::CloseCode(size_t offset) {
  const bool ok = AppendMarks('`', 1, false, offset);
  --code_depth_;
  return ok;
}

// Marks of the reading's own (the backticks around code, the tildes around struck text),
// converted as the text's characters are. Those that open a span take the place of the text after
// them, where a line that starts with them comes from.
bool InlineText::AppendMarks(char32_t c, int count, bool opening, size_t offset) {
  const size_t first = chars_.size();
  const uint8_t style = c == '`' ? static_cast<uint8_t>(kNoBreak | kCodeMark) : CurrentStyle();
  for (int i = 0; i < count; ++i) {
    if (!AppendChar(c, offset, style)) return false;
  }
  if (opening && marks_due_from_ == SIZE_MAX) marks_due_from_ = first;
  return true;
}

void InlineText::PlaceDueMarks(size_t offset) {
  if (marks_due_from_ == SIZE_MAX) return;
  for (size_t i = marks_due_from_; i < offsets_.size(); ++i) offsets_[i] = offset;
  marks_due_from_ = SIZE_MAX;
}

void InlineText::CloseLink(const std::vector<StyledChar>& address, size_t offset) {
  const size_t start = link_starts_.back();
  link_starts_.pop_back();
  std::string shown;
  for (size_t i = start; i < chars_.size(); ++i) shown += static_cast<char>(chars_[i].byte);
  std::string written;
  for (const StyledChar& c : address) written += static_cast<char>(c.byte);
  if (written.empty() || written == shown || written == "mailto:" + shown) return;
  if (!offsets_.empty()) offset = offsets_.back();
  chars_.push_back({' ', 0});
  chars_.push_back({'(', kNoBreak});
  chars_.insert(chars_.end(), address.begin(), address.end());
  chars_.push_back({')', kNoBreak});
  offsets_.resize(chars_.size(), offset);
}

void InlineText::Take(std::vector<StyledChar>& chars, std::vector<size_t>& offsets) {
  chars.clear();
  offsets.clear();
  chars.swap(chars_);
  offsets.swap(offsets_);
  marks_due_from_ = SIZE_MAX;
}

bool InlineText::Fail(Diagnostic error) {
  fault_ = std::move(error);
  return false;
}

}  // namespace quire
