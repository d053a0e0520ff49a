// How a program the reader starts (a printer command, a program the book names) begins: with the
// signals the reader handles or ignores at their defaults and none blocked, whatever the reader
// has set for itself at that moment.
#pragma once

#include <spawn.h>

namespace quire {

class ChildSpawnAttributes {
 public:
  ChildSpawnAttributes();
  ~ChildSpawnAttributes();
  ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
  ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace quire
