/*
 * Writes a diagnostic as one line of text, and keeps a reading's warnings whole up to kWritten and
 * by place alone after that, so that they can still be counted against a fault.
 */
#include "bind/book_source.h"

#include <algorithm>

namespace quire {

std::string FormatDiagnostic(std::string_view file, const Diagnostic& d) {
  std::string s(file);
  if (d.line > 0) s.append(":").append(std::to_string(d.line));
  if (d.line > 0 && d.column > 0) s.append(":").append(std::to_string(d.column));
  return s.append(": ").append(d.message);
}

size_t WarningList::Add(Diagnostic warning) {
  if (written_.size() < kWritten) {
    written_.push_back(std::move(warning));
  } else {
    later_places_.emplace_back(warning.line, warning.column);
  }
  // The count before this warning is its index; below kWritten that is also its position in
  // written_, which Reword relies on.
  return count_++;
}

void WarningList::Reword(size_t index, std::string message) {
  if (index < written_.size()) written_[index].message = std::move(message);
}

size_t WarningList::CountBefore(const std::optional<Diagnostic>& fault) const {
  if (!fault || fault->line == 0) return count_;
  // Strictly before: a warning at the fault's own line and column is not counted.
  const auto before = [&](int line, int column) { return Before({line, column, {}}, *fault); };
  const size_t written = static_cast<size_t>(std::count_if(
      written_.begin(), written_.end(), [&](const Diagnostic& w) { return before(w.line, w.column); }));
  const size_t later =
      static_cast<size_t>(std::count_if(later_places_.begin(), later_places_.end(), [&](const auto& place) {
        return before(place.first, place.second);
      }));
  return written + later;
}

}  // namespace quire
