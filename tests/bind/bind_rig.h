// The rig of the binder's command tests: a test directory of its own, a stand-in reader in it,
// small images, and RunBindCommand run with its output caught.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bind/bind_command.h"
#include "book/book_area_layout.h"
#include "book/book_image.h"
#include "book/image_builder.h"
#include "tests/support/temp_folder.h"

namespace quire {

using Bytes = std::vector<uint8_t>;

inline Bytes Marker() { return Bytes(kBookAreaMarker.begin(), kBookAreaMarker.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What a stand-in reader holds around its book area.
inline Bytes CodeBefore() { return Text(std::string("\x7F") + "ELF code before"); }
inline Bytes CodeAfter() { return Text("code after"); }

inline Bytes SmallImage(const std::string& line) {
  ImageBuilder builder;
  builder.SetTitle("Image");
  builder.AddLine(line);
  ImageBuilder::Result built = builder.Build();
  EXPECT_TRUE(built.ok) << built.error;
  const auto bytes = built.image.Bytes();
  return Bytes(bytes.begin(), bytes.end());
}

class BindCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempFolder("quire-bind-test-");
    // A stand-in for the reader: some code, the book area with an empty image, more code.
    reader_bytes_ = Concat({CodeBefore(), Marker(), Bytes(kImageSize, 0), CodeAfter()});
    reader_ = Write("reader", reader_bytes_);
    ::chmod(reader_.c_str(), 0644);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static Bytes Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  int Run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBindCommand(args, environment_, out, err);
    out_ = out.str();
    err_ = err.str();
    return status;
  }

  // The files in the test directory, so that a failed run can be seen to leave nothing behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The image a reader file holds, found by its marker.
  static Bytes ImageIn(const Bytes& reader) {
    const auto at = std::search(reader.begin(), reader.end(), kBookAreaMarker.begin(), kBookAreaMarker.end());
    if (at == reader.end()) return {};
    const auto image = at + kBookAreaMarkerSize;
    return Bytes(image, image + static_cast<std::ptrdiff_t>(kImageSize));
  }

  std::string dir_;
  std::string reader_;
  Bytes reader_bytes_;
  BindEnvironment environment_;
  std::string out_;
  std::string err_;
};

// An argument or a message with "%" standing for the test directory.
inline std::string Expand(std::string s, const std::string& dir) {
  for (size_t at = s.find('%'); at != std::string::npos; at = s.find('%', at + dir.size()))
    s.replace(at, 1, dir);
  return s;
}

}  // namespace quire
