#include "console/terminfo_entry.h"

#include <unistd.h>

#include <cstring>
#include <vector>

// term.h defines a macro for every capability name; it comes last so that none of them can
// rewrite the headers above.
#include <term.h>

namespace quire {
namespace {

// The extended (user-defined) capabilities the console reads; the standard ones are in tinfo's
// name tables.
constexpr const char* kExtendedNames[] = {"Ss", "Se", "Sync"};

constexpr int kLegacyMagic = 0432;    // numbers of 16 bits
constexpr int kWideNumberMagic = 01036;  // numbers of 32 bits
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

// Reads the little-endian fields of a compiled entry, each read checked against the end; a read
// past it leaves the cursor failed and every later read 0.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }

  int Short() {
    if (!Has(2)) return 0;
    const auto value = static_cast<int16_t>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
    offset_ += 2;
    return value;
  }

  int Long() {
    if (!Has(4)) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[offset_ + static_cast<size_t>(i)];
    offset_ += 4;
    return static_cast<int32_t>(value);
  }

  int Number(bool wide) { return wide ? Long() : Short(); }

  std::span<const uint8_t> Take(int count) {
    if (count < 0 || !Has(static_cast<size_t>(count))) return {};
    const std::span<const uint8_t> taken = bytes_.subspan(offset_, static_cast<size_t>(count));
    offset_ += static_cast<size_t>(count);
    return taken;
  }

  void AlignToEven() {
    if (offset_ % 2 != 0) Take(1);
  }

 private:
  bool Has(size_t count) {
    ok_ = ok_ && count <= bytes_.size() - offset_;
    return ok_;
  }

  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
  bool ok_ = true;
};

// The NUL-terminated string at `offset` of `table`, or nullopt when it runs past the table.
std::optional<std::string> TableString(std::span<const uint8_t> table, int offset) {
  if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return std::nullopt;
  const auto* start = reinterpret_cast<const char*>(table.data()) + offset;
  const size_t length = strnlen(start, table.size() - static_cast<size_t>(offset));
  if (static_cast<size_t>(offset) + length == table.size()) return std::nullopt;
  return std::string(start, length);
}

// The counts in front of a section: booleans, numbers, strings and the string table's size.
struct SectionCounts {
  int flags = 0;
  int numbers = 0;
  int strings = 0;
  int table_size = 0;
};

// One section's values by position: the standard section's names are tinfo's tables, the extended
// section's come after its values.
struct SectionValues {
  std::vector<bool> flags;
  std::vector<int> numbers;
  std::vector<int> string_offsets;
};

SectionValues ReadValues(Cursor& in, const SectionCounts& counts, bool wide) {
  SectionValues values;
  for (const uint8_t flag : in.Take(counts.flags)) values.flags.push_back(flag == 1);
  in.AlignToEven();
  for (int i = 0; i < counts.numbers && in.ok(); ++i) values.numbers.push_back(in.Number(wide));
  for (int i = 0; i < counts.strings && in.ok(); ++i) values.string_offsets.push_back(in.Short());
  return values;
}

// Puts the values under their names; false when a name is missing or a string runs off its table.
bool NameValues(const SectionValues& values, std::span<const uint8_t> table,
                const std::vector<std::string>& names, TerminfoEntry& entry) {
  size_t name = 0;
  auto next_name = [&]() -> const std::string* { return name < names.size() ? &names[name++] : nullptr; };
  for (const bool flag : values.flags) {
    const std::string* n = next_name();
    if (n == nullptr) return false;
    if (flag) entry.flags.insert(*n);
  }
  for (const int number : values.numbers) {
    const std::string* n = next_name();
    if (n == nullptr) return false;
    if (number >= 0) entry.numbers[*n] = number;
  }
  for (const int offset : values.string_offsets) {
    const std::string* n = next_name();
    if (n == nullptr) return false;
    if (offset == kAbsent || offset == kCancelled) continue;
    std::optional<std::string> value = TableString(table, offset);
    if (!value) return false;
    entry.strings[*n] = std::move(*value);
  }
  return true;
}

std::vector<std::string> StandardNames(const SectionCounts& counts) {
  std::vector<std::string> names;
  auto take = [&](const char* const* table, int count) {
    int i = 0;
    for (; i < count && table[i] != nullptr; ++i) names.emplace_back(table[i]);
    for (; i < count; ++i) names.emplace_back();  // a capability newer than this tinfo
  };
  take(boolnames, counts.flags);
  take(numnames, counts.numbers);
  take(strnames, counts.strings);
  return names;
}

// The extended section: its values, then one offset for each string and one for each name; the
// table holds the strings and, after the last of them, the names.
bool ReadExtended(Cursor& in, bool wide, TerminfoEntry& entry) {
  in.AlignToEven();
  SectionCounts counts;
  counts.flags = in.Short();
  counts.numbers = in.Short();
  counts.strings = in.Short();
  const int items = in.Short();
  counts.table_size = in.Short();
  if (!in.ok() || counts.flags < 0 || counts.numbers < 0 || counts.strings < 0) return false;
  const int name_count = counts.flags + counts.numbers + counts.strings;
  if (items != counts.strings + name_count) return false;
  const SectionValues values = ReadValues(in, counts, wide);
  std::vector<int> name_offsets;
  for (int i = 0; i < name_count && in.ok(); ++i) name_offsets.push_back(in.Short());
  const std::span<const uint8_t> table = in.Take(counts.table_size);
  if (!in.ok()) return false;
  int names_start = 0;
  for (const int offset : values.string_offsets) {
    if (offset < 0) continue;
    const std::optional<std::string> value = TableString(table, offset);
    if (!value) return false;
    names_start = std::max(names_start, offset + static_cast<int>(value->size()) + 1);
  }
  std::vector<std::string> names;
  for (const int offset : name_offsets) {
    std::optional<std::string> name = TableString(table, names_start + offset);
    if (!name) return false;
    names.push_back(std::move(*name));
  }
  return NameValues(values, table, names, entry);
}

// Reads everything from the entry that setupterm loaded (cur_term).
TerminfoEntry LoadedEntry() {
  TerminfoEntry entry;
  for (const char* const* name = boolnames; *name != nullptr; ++name) {
    if (tigetflag(const_cast<char*>(*name)) > 0) entry.flags.insert(*name);
  }
  for (const char* const* name = numnames; *name != nullptr; ++name) {
    const int value = tigetnum(const_cast<char*>(*name));
    if (value >= 0) entry.numbers[*name] = value;
  }
  auto take_string = [&](const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) entry.strings[name] = value;
  };
  for (const char* const* name = strnames; *name != nullptr; ++name) take_string(*name);
  for (const char* name : kExtendedNames) take_string(name);
  return entry;
}

}  // namespace

int TerminfoEntry::Number(std::string_view name) const {
  const auto found = numbers.find(name);
  return found == numbers.end() ? -1 : found->second;
}

const std::string* TerminfoEntry::String(std::string_view name) const {
  const auto found = strings.find(name);
  return found == strings.end() ? nullptr : &found->second;
}

std::optional<TerminfoEntry> ReadCompiledTerminfo(std::span<const uint8_t> bytes) {
  Cursor in(bytes);
  const int magic = in.Short();
  if (magic != kLegacyMagic && magic != kWideNumberMagic) return std::nullopt;
  const bool wide = magic == kWideNumberMagic;
  const int names_size = in.Short();
  SectionCounts counts;
  counts.flags = in.Short();
  counts.numbers = in.Short();
  counts.strings = in.Short();
  counts.table_size = in.Short();
  if (counts.flags < 0 || counts.numbers < 0 || counts.strings < 0) return std::nullopt;
  in.Take(names_size);
  const SectionValues values = ReadValues(in, counts, wide);
  const std::span<const uint8_t> table = in.Take(counts.table_size);
  if (!in.ok()) return std::nullopt;
  TerminfoEntry entry;
  if (!NameValues(values, table, StandardNames(counts), entry)) return std::nullopt;
  // The extended section is optional: an entry may end after its string table.
  if (in.offset() + (in.offset() % 2) < bytes.size() && !ReadExtended(in, wide, entry)) return std::nullopt;
  entry.flags.erase("");
  entry.numbers.erase("");
  entry.strings.erase("");
  return entry;
}

std::optional<TerminfoEntry> MachineTerminfoEntry(const char* term) {
  // With an error out-parameter setupterm reports a missing entry instead of printing a message
  // and ending the program.
  int error = 0;
  TERMINAL* const previous = cur_term;
  std::optional<TerminfoEntry> entry;
  if (setupterm(term, STDOUT_FILENO, &error) == 0) {
    entry = LoadedEntry();
    del_curterm(cur_term);
  }
  set_curterm(previous);
  return entry;
}

}  // namespace quire
