#include "launch/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace quire {

namespace {

bool Exists(const std::string& path) {
  struct stat found {};
  return lstat(path.c_str(), &found) == 0;
}

bool IsFile(const std::string& path) {
  struct stat found {};
  return stat(path.c_str(), &found) == 0 && !S_ISDIR(found.st_mode);
}

// A relative path completed against the current directory ("./" in front of it dropped).
std::string FullPath(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  while (path.starts_with("./")) path.remove_prefix(2);
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return std::string(path);
  std::string full = here;
  if (!full.ends_with('/')) full += '/';
  return full.append(path);
}

// The PATH's directories; an empty entry is the current directory, as execvp reads it.
std::vector<std::string> PathEntries(const char* path) {
  std::vector<std::string> entries;
  if (path == nullptr) return entries;
  const std::string_view all(path);
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(all.find(':', start), all.size());
    const std::string_view entry = all.substr(start, end - start);
    entries.emplace_back(entry.empty() ? "." : entry);
    if (end == all.size()) return entries;
    start = end + 1;
  }
}

std::optional<std::string> SearchPath(const std::string& name, const std::vector<std::string>& entries) {
  for (const std::string& directory : entries) {
    const std::string candidate = directory.ends_with('/') ? directory + name : directory + "/" + name;
    if (IsFile(candidate)) return FullPath(candidate);
  }
  return std::nullopt;
}

// ".com", then ".exe", for a name whose last part holds no "."; `find` looks for each.
template <typename Find>
std::optional<std::string> WithExtensions(const std::string& name, Find find) {
  const size_t slash = name.rfind('/');
  const size_t last_part = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', last_part) != std::string::npos) return std::nullopt;
  for (const char* extension : {".com", ".exe"}) {
    if (std::optional<std::string> found = find(name + extension)) return found;
  }
  return std::nullopt;
}

}  // namespace

// A name with a "/" is a path, relative to the current directory or not; a name without one is
// looked for along PATH alone, never in the current directory unless PATH names it, so that a
// book read in a folder of downloads cannot be made to run what was put there.
std::optional<std::string> FindProgramFile(const std::string& name, const char* path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (Exists(name)) return name;
    return WithExtensions(name, [](const std::string& file) -> std::optional<std::string> {
      if (IsFile(file)) return FullPath(file);
      return std::nullopt;
    });
  }
  const std::vector<std::string> entries = PathEntries(path);
  if (std::optional<std::string> found = SearchPath(name, entries)) return found;
  return WithExtensions(name, [&](const std::string& file) { return SearchPath(file, entries); });
}

std::string SwapNames::SwapName() const {
  std::string name(kSwapNameStart);
  name += digit_;
  name += kSwapNameEnd;
  return name;
}

std::string SwapNames::ChooseIn(const std::string& directory) {
  const auto path = [&] { return directory + "/" + SwapName(); };
  if (digit_ == '9') return path();
  while (Exists(path()) && digit_ < '9') {
    ++digit_;
    if (digit_ == '9') break;
  }
  return path();
}

std::string SwapDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  return directory;
}

}  // namespace quire
