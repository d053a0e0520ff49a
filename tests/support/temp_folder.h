// A folder of the test's own, removed with everything in it when the test ends, and the files
// and small shell scripts a test writes into it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quire::testing {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/quire-test-XXXXXX";
    path_ = mkdtemp(name);
  }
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

}  // namespace quire::testing
