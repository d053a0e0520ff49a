// The temporary file that an output is written to before it is renamed into place. While it
// exists, SIGINT, SIGTERM and SIGHUP remove it before they end the process, so that a bind cut
// short leaves nothing beside its output.
#pragma once

#include <string>

namespace quire {

class TemporaryFile {
 public:
  // Creates an empty file from `name_template`, whose last six characters are XXXXXX, open for
  // writing. On failure fd() is -1 and errno tells why. Only one temporary file exists at a time:
  // a second one fails with EBUSY while the first is there.
  explicit TemporaryFile(std::string name_template);
  // Removes the file unless it was placed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Closes the descriptor; false (with errno) when the close reports a write fault.
  bool Close();
  // Renames the file over `path`. From then on it is the output, which no signal removes.
  // False, with errno set, when the rename fails; the file is still removed later.
  bool Place(const std::string& path);

 private:
  std::string name_;
  int fd_ = -1;
  bool guarded_ = false;
};

}  // namespace quire
