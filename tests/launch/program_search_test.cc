#include "launch/program_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace quire {
namespace {

// A tree of its own: cwd/ (the current directory while a test runs), p1/ and p2/ for the PATH.
class ProgramSearchTest : public ::testing::Test {
 protected:
  ProgramSearchTest() {
    root_ = testing::MakeTempFolder("quire-search-");
    for (const char* dir : {"cwd", "cwd/dirprog", "cwd/sub", "p1", "p2", "p1/tooldir"}) mkdir(At(dir).c_str(), 0755);
    for (const char* file : {"cwd/local", "cwd/sub/prog", "p1/tool", "p2/tool", "p2/onlyexe.exe", "p1/both.exe",
                             "p2/both.com", "p1/dotted.sh", "p1/tool.x.com", "p2/tooldir"}) {
      std::ofstream(At(file)) << "#!/bin/sh\n";
    }
    getcwd(before_, sizeof before_);
    chdir(At("cwd").c_str());
  }
  ~ProgramSearchTest() override {
    chdir(before_);
    std::filesystem::remove_all(root_);
  }
  std::string At(const std::string& name) const { return root_ + "/" + name; }

  std::string root_;
  char before_[PATH_MAX] = {};
};

TEST_F(ProgramSearchTest, ANameAlongThePathAloneThenComAndExe) {
  const std::string p1 = At("p1");
  const std::string p2 = At("p2");
  const std::string both = p1 + ":" + p2;
  const struct {
    const char* name;
    std::string path;
    std::optional<std::string> found;
  } cases[] = {
      {"local", both, std::nullopt},               // in the current directory only: not looked for there
      {"local", both + ":.", At("cwd/local")},     // unless PATH names it
      {"local", both + ":", At("cwd/local")},      // an empty entry is the current directory
      {"dirprog", both + ":.", std::nullopt},      // a directory is no program along PATH
      {"tool", both, At("p1/tool")},               // the PATH in its order
      {"tool", p2 + ":" + p1, At("p2/tool")},
      {"tool", p1 + "/", At("p1/tool")},           // no second "/"
      {"both", both, At("p2/both.com")},           // ".com" before ".exe" across the whole PATH
      {"onlyexe", both, At("p2/onlyexe.exe")},
      {"dotted.sh", both, At("p1/dotted.sh")},
      {"dotted", both, std::nullopt},              // no other extension is tried
      {"tool.x", both, std::nullopt},              // a name with a "." gets none added
      {"tooldir", both, At("p2/tooldir")},         // a directory on the PATH is no file
      {"TOOL", both, std::nullopt},                // names are case-sensitive
      {"tool", "/no/such:/dirs", std::nullopt},
      {"", both, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindProgramFile(c.name, c.path.c_str()), c.found) << c.name << " on " << c.path;
  EXPECT_EQ(FindProgramFile("tool", nullptr), std::nullopt);  // no PATH at all
}

TEST_F(ProgramSearchTest, ANameWithASlashIsAPathAsWritten) {
  const std::string both = At("p1") + ":" + At("p2");
  const struct {
    const char* name;
    std::optional<std::string> found;
  } cases[] = {
      {"./local", "./local"},                      // beside the reader's working directory: unchanged
      {"sub/prog", "sub/prog"},
      {"./dirprog", "./dirprog"},                  // anything under the name counts, and fails to start
      {"p1/tool", std::nullopt},                   // never along PATH
      {"./nothing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindProgramFile(c.name, both.c_str()), c.found) << c.name;
  EXPECT_EQ(FindProgramFile(At("p1/tool"), ""), At("p1/tool"));
}

TEST_F(ProgramSearchTest, APathWithoutItsExtensionFindsItWithComThenExe) {
  std::ofstream(At("cwd/here.com")) << "x";
  std::ofstream(At("cwd/here.exe")) << "x";
  std::ofstream(At("cwd/there.exe")) << "x";
  char here[PATH_MAX];
  getcwd(here, sizeof here);
  EXPECT_EQ(FindProgramFile("./here", ""), std::string(here) + "/here.com");
  EXPECT_EQ(FindProgramFile("./there", ""), std::string(here) + "/there.exe");
  EXPECT_EQ(FindProgramFile("here", ""), std::string(here) + "/here.com");  // the empty entry of PATH
  EXPECT_EQ(FindProgramFile("here", "/usr/bin"), std::nullopt);
}

TEST_F(ProgramSearchTest, TheSwapNameMovesPastTakenNamesAndKeepsItsDigit) {
  SwapNames names;
  const std::string dir = At("cwd");
  EXPECT_EQ(names.ChooseIn(dir), dir + "/qxswap1.$$$");
  for (const char* taken : {"qxswap1.$$$", "qxswap2.$$$"}) std::ofstream(dir + "/" + taken) << "";
  EXPECT_EQ(names.ChooseIn(dir), dir + "/qxswap3.$$$");
  std::filesystem::remove(dir + "/qxswap1.$$$");
  EXPECT_EQ(names.ChooseIn(dir), dir + "/qxswap3.$$$");  // later runs look from 3 on
  for (char d = '3'; d <= '9'; ++d) std::ofstream(dir + "/qxswap" + d + ".$$$") << "";
  EXPECT_EQ(names.ChooseIn(dir), dir + "/qxswap9.$$$");  // 9 is taken without looking
  EXPECT_EQ(names.ChooseIn(dir), dir + "/qxswap9.$$$");
  EXPECT_EQ(names.SwapName(), "qxswap9.$$$");
}

TEST(SwapDirectoryTest, TmpdirElseTmp) {
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(SwapDirectory(), "/var/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(SwapDirectory(), "/tmp");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(SwapDirectory(), "/tmp");
  if (before) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace quire
