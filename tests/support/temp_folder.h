// A folder of the test's own, removed with everything in it when the test ends, and the files
// and small shell scripts a test writes into it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quire::testing {

// Where temporary files go: TMPDIR, as the machine or the user has set it (a /tmp mounted noexec
// or nodev is a reason to), else /tmp.
inline std::string TempDirectory() {
  const char* set = std::getenv("TMPDIR");
  std::string directory = set != nullptr && set[0] != '\0' ? set : "/tmp";
  while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  return directory;
}

// A new folder named `prefix` and six random characters in the temporary directory. One that
// cannot be made ends the test at once (GoogleTest reports the exception), before anything is
// written to a name that would then be taken from the root directory.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = TempDirectory() + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder in " + TempDirectory() + ": " + std::strerror(errno));
  }
  return pattern;
}

class TempFolder {
 public:
  TempFolder() : path_(MakeTempFolder("quire-test-")) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string At(const std::string& name) const { return path_ + "/" + name; }
  // An executable shell script.
  std::string Script(const std::string& name, const std::string& body) const {
    std::ofstream(At(name)) << "#!/bin/sh\n" << body << "\n";
    chmod(At(name).c_str(), 0755);
    return At(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

// The current directory is `path` while this lives, then what it was before. A test that types a
// file name into one of the reader's fields (37 columns) types the name within its folder, which
// is short wherever TMPDIR puts the folder.
class InFolder {
 public:
  explicit InFolder(const std::string& path) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

}  // namespace quire::testing
