// One terminal's terminfo entry as names and values, wherever it came from: the entry tinfo reads
// from the machine's database, or a compiled entry (term(5)) read from bytes, such as the ones the
// reader carries for a system that has no database.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace quire {

struct TerminfoEntry {
  std::set<std::string, std::less<>> flags;
  std::map<std::string, int, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;

  bool Flag(std::string_view name) const { return flags.contains(name); }
  // The number, or -1 when the entry has none.
  int Number(std::string_view name) const;
  // The string, or nullptr when the entry has none.
  const std::string* String(std::string_view name) const;
};

// A compiled entry in either of ncurses' formats (16-bit or 32-bit numbers) with its extended
// capabilities; nullopt when the bytes are not one.
std::optional<TerminfoEntry> ReadCompiledTerminfo(std::span<const uint8_t> bytes);

// The machine's entry for `term` as tinfo reads it from its database: every standard capability
// and the extended ones the console asks for; nullopt when the database has none. The entry is
// loaded, read and dropped again; a terminal someone else set up stays current.
std::optional<TerminfoEntry> MachineTerminfoEntry(const char* term);

}  // namespace quire
