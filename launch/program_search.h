// Where a program named in the book is found, and the name of the swap file a swapped run uses:
// the rules of the reader's PC origins, spelt as Linux spells paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quire {

// The program file for `name`, as written in the marker (file names are case-sensitive).
// A name with a "/" is a path, relative to the current directory or not:
// 1. anything under it, a directory included: the name unchanged;
// 2. else, when its last part holds no ".", a file (not a directory) under the name with ".com",
//    then with ".exe", as its full path.
// A name without a "/" is looked for along `path` alone (the PATH variable, entries split at ":",
// an empty entry the current directory, a "/" put between directory and name unless the
// directory ends in one; nullptr: no PATH), never in the current directory unless PATH names it:
// 1. a file (not a directory) under the name in each directory in order, as its full path;
// 2. else, when the name holds no ".", the same for the name with ".com", then with ".exe".
// Empty when nothing is found.
std::optional<std::string> FindProgramFile(const std::string& name, const char* path);

// Swap file names are "qxswap" and a digit from 1 to 9, then ".$$$".
inline constexpr std::string_view kSwapNameStart = "qxswap";
inline constexpr std::string_view kSwapNameEnd = ".$$$";

class SwapNames {
 public:
  // The name for this run in `directory`: from the digit the last run took, the digit moves on
  // while a file of that name exists, up to 9, which is taken without looking once reached by a
  // step (and looked at once, then taken, when the digit is 9 already).
  std::string ChooseIn(const std::string& directory);
  std::string SwapName() const;

 private:
  char digit_ = '1';
};

// The system's temporary directory, which stands for the root of a fixed disk: TMPDIR, else /tmp.
std::string SwapDirectory();

}  // namespace quire
