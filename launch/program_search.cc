#include "launch/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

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

// A relative path completed against the current directory.
std::string FullPath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return path;
  std::string full = here;
  if (!full.ends_with('/')) full += '/';
  return full + path;
}

std::vector<std::string> PathEntries(const char* path) {
  std::vector<std::string> entries;
  if (path == nullptr) return entries;
  const std::string_view all(path);
  size_t start = 0;
  for (;;) {
    const size_t end = all.find(':', start);
    entries.emplace_back(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

std::optional<std::string> SearchFile(const std::string& name, const std::vector<std::string>& entries) {
  if (IsFile(name)) return FullPath(name);
  for (const std::string& directory : entries) {
    const std::string candidate = directory.ends_with('/') ? directory + name : directory + "/" + name;
    if (IsFile(candidate)) return FullPath(candidate);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProgramFile(const std::string& name, const char* path) {
  if (name.empty()) return std::nullopt;
  if (Exists(name)) return name;
  const std::vector<std::string> entries = PathEntries(path);
  if (std::optional<std::string> found = SearchFile(name, entries)) return found;
  const size_t last_part = name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1;
  if (name.find('.', last_part) != std::string::npos) return std::nullopt;
  for (const char* extension : {".com", ".exe"}) {
    if (std::optional<std::string> found = SearchFile(name + extension, entries)) return found;
  }
  return std::nullopt;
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
