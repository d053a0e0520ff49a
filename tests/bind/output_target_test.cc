// What -o may name besides a plain file: a symbolic link is followed and its target replaced; a
// device or a FIFO is written into and stays what it is; a directory is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/bind/bind_rig.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

class OutputTargetTest : public BindCommandTest {
 protected:
  void SetUp() override {
    BindCommandTest::SetUp();
    image_ = SmallImage("bound");
    image_file_ = Write("book.img", image_);
  }

  // Binds the image into the stand-in reader, into `output`.
  int Bind(const std::string& output) {
    return Run({"--image", image_file_, "--reader", reader_, "-o", output});
  }

  static struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  static std::string LinkTarget(const std::string& link) { return fs::read_symlink(link).string(); }

  Bytes image_;
  std::string image_file_;
};

TEST_F(OutputTargetTest, ALinkIsFollowedAndItsTargetReplaced) {
  fs::create_directory(Path("books"));
  Write("books/book", Text("an older book"));
  ::chmod(Path("books/book").c_str(), 0600);
  fs::create_symlink("books/book", Path("link"));

  ASSERT_EQ(Bind(Path("link")), 0) << err_;
  EXPECT_EQ(LinkTarget(Path("link")), "books/book");
  EXPECT_EQ(ImageIn(Read(Path("books/book"))), image_);
  EXPECT_EQ(Lstat(Path("books/book")).st_mode & 07777, 0755u);
  // Nothing is left beside the link or beside the target.
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.img", "books", "link", "reader"}));
  EXPECT_EQ(fs::directory_iterator(Path("books"))->path().filename(), "book");
}

TEST_F(OutputTargetTest, AChainOfLinksIsFollowedToItsEnd) {
  Write("book", Text("an older book"));
  fs::create_symlink(Path("book"), Path("second"));
  fs::create_symlink("second", Path("first"));

  ASSERT_EQ(Bind(Path("first")), 0) << err_;
  EXPECT_EQ(LinkTarget(Path("first")), "second");
  EXPECT_EQ(LinkTarget(Path("second")), Path("book"));
  EXPECT_EQ(ImageIn(Read(Path("book"))), image_);
}

TEST_F(OutputTargetTest, ADanglingLinkGetsItsTargetCreated) {
  fs::create_directory(Path("books"));
  fs::create_symlink("books/new", Path("link"));

  ASSERT_EQ(Bind(Path("link")), 0) << err_;
  EXPECT_EQ(LinkTarget(Path("link")), "books/new");
  EXPECT_TRUE(S_ISREG(Lstat(Path("books/new")).st_mode));
  EXPECT_EQ(Lstat(Path("books/new")).st_mode & 07777, 0755u);
  EXPECT_EQ(ImageIn(Read(Path("link"))), image_);
}

TEST_F(OutputTargetTest, AFailedBindThroughALinkLeavesLinkAndTargetAlone) {
  Write("book", Text("the book as it was"));
  fs::create_symlink("book", Path("link"));
  const std::string source = Write("b.quire", Text("bad {q}\n"));
  const std::vector<std::string> before = Files();

  EXPECT_EQ(Run({source, "--reader", reader_, "-o", Path("link")}), 1);
  EXPECT_EQ(Read(Path("book")), Text("the book as it was"));
  EXPECT_EQ(LinkTarget(Path("link")), "book");
  EXPECT_EQ(Files(), before);
}

// The test's own FIFO, with a reader that takes everything written into it until the last
// writer closes it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    read_end_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Holding a writer of its own keeps the reads from seeing the end of the data before the
    // binder has opened the FIFO; Finish lets it go.
    held_writer_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::fcntl(read_end_, F_SETFL, ::fcntl(read_end_, F_GETFL) & ~O_NONBLOCK);
    thread_ = std::thread([this] {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(read_end_, buffer, sizeof buffer)) > 0)
        received_.insert(received_.end(), buffer, buffer + n);
    });
  }
  ~FifoReader() { Finish(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Everything that was written, once every writer has closed the FIFO.
  const Bytes& Finish() {
    if (held_writer_ >= 0) ::close(held_writer_);
    held_writer_ = -1;
    if (thread_.joinable()) thread_.join();
    if (read_end_ >= 0) ::close(read_end_);
    read_end_ = -1;
    return received_;
  }

 private:
  int read_end_ = -1;
  int held_writer_ = -1;
  std::thread thread_;
  Bytes received_;
};

TEST_F(OutputTargetTest, AFifoWithAReaderIsWrittenInto) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0640), 0);
  FifoReader reader(Path("fifo"));

  EXPECT_EQ(Run({"--extract", reader_, "-o", Path("fifo")}), 0) << err_;
  EXPECT_EQ(reader.Finish(), Bytes(kImageSize, 0));
  EXPECT_TRUE(S_ISFIFO(Lstat(Path("fifo")).st_mode));
  EXPECT_EQ(Lstat(Path("fifo")).st_mode & 07777, 0640u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.img", "fifo", "reader"}));
}

TEST_F(OutputTargetTest, AFifoWithoutAReaderIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0640), 0);

  EXPECT_EQ(Bind(Path("fifo")), 1);
  EXPECT_EQ(err_, Path("fifo") + ": cannot write: the FIFO has no reader\n");
  EXPECT_TRUE(S_ISFIFO(Lstat(Path("fifo")).st_mode));
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.img", "fifo", "reader"}));
}

// A character device to write into: a pseudo-terminal of the test's own, whose other end is read
// and thrown away. Not the machine's /dev/null, which a binder that got devices wrong could
// replace when run as root, and not a node made in the test directory, which cannot be opened
// where that directory's file system is mounted nodev (as a tmpfs /tmp often is). Nothing can be
// made beside the terminal in /dev/pts, so a binder that tried to replace it fails there.
class TerminalDevice {
 public:
  TerminalDevice() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    path_ = name;
    // Held open here as well, so that the terminal stays up between the binder's writes; the
    // master reads end once this last one is closed.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    drain_ = std::thread([fd = master_] {
      char bytes[4096];
      while (::read(fd, bytes, sizeof bytes) > 0) {
      }
    });
  }
  ~TerminalDevice() {
    if (slave_ >= 0) ::close(slave_);
    if (drain_.joinable()) drain_.join();
    if (master_ >= 0) ::close(master_);
  }
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread drain_;
};

TEST_F(OutputTargetTest, ADeviceIsWrittenIntoAndKeepsItsMode) {
  const TerminalDevice terminal;
  const std::string& device = terminal.path();
  const struct stat before = Lstat(device);
  ASSERT_TRUE(S_ISCHR(before.st_mode));

  EXPECT_EQ(Bind(device), 0) << err_;
  EXPECT_EQ(Run({"--extract", reader_, "-o", device}), 0) << err_;
  const struct stat after = Lstat(device);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// The usual way to see whether a book binds, on the machine's own null device: this runs only once
// the test above has shown that a device is never replaced.
TEST_F(OutputTargetTest, DevNullStaysTheNullDevice) {
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  ASSERT_TRUE(S_ISCHR(st.st_mode));
  const TerminalDevice terminal;
  const std::string& probe = terminal.path();
  ASSERT_EQ(Bind(probe), 0) << err_;
  ASSERT_TRUE(S_ISCHR(Lstat(probe).st_mode)) << "a device was replaced: /dev/null is not tried";

  EXPECT_EQ(Run({"--extract", reader_, "-o", "/dev/null"}), 0) << err_;
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(OutputTargetTest, ALinkToADeviceWritesIntoTheDevice) {
  const TerminalDevice terminal;
  const std::string& device = terminal.path();
  fs::create_symlink(device, Path("link"));
  EXPECT_EQ(Bind(Path("link")), 0) << err_;
  EXPECT_TRUE(S_ISCHR(Lstat(device).st_mode));
  EXPECT_TRUE(S_ISLNK(Lstat(Path("link")).st_mode));
}

struct Refused {
  const char* name;
  std::string output;  // "%" stands for the test directory
  std::string error;   // likewise
};

void PrintTo(const Refused& k, std::ostream* os) { *os << k.name; }

class RefusedOutputTest : public OutputTargetTest, public ::testing::WithParamInterface<Refused> {};

// The test directory holds a directory "dir", a link "dirlink" to it, a socket "socket" and a link
// "nowhere" into a directory that does not exist.
TEST_P(RefusedOutputTest, SaysWhatItIsAndLeavesItAlone) {
  fs::create_directory(Path("dir"));
  fs::create_directory_symlink("dir", Path("dirlink"));
  fs::create_symlink("none/book", Path("nowhere"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::vector<std::string> before = Files();

  EXPECT_EQ(Bind(Expand(GetParam().output, dir_)), 1);
  EXPECT_EQ(err_, Expand(GetParam().error, dir_) + "\n");
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(fs::is_empty(Path("dir")));
  EXPECT_TRUE(S_ISSOCK(Lstat(Path("socket")).st_mode));
  ::close(sock);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOutputTest,
    ::testing::Values(
        Refused{"Directory", "%/dir", "%/dir: is a directory"},
        Refused{"DirectoryWithASlash", "%/dir/", "%/dir/: is a directory"},
        Refused{"LinkToADirectory", "%/dirlink", "%/dirlink: is a directory"},
        Refused{"MissingDirectoryWithASlash", "%/none/", "%/none/: cannot write: No such file or directory"},
        Refused{"FileWithASlash", "%/book.img/", "%/book.img/: cannot write: Not a directory"},
        Refused{"Socket", "%/socket", "%/socket: is a socket, which quire-bind cannot write into"},
        Refused{"DanglingLinkIntoNowhere", "%/nowhere",
                "%/nowhere: cannot create a file in %/none: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quire
