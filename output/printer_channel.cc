#include "output/printer_channel.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "console/child_process.h"
#include "text/strings.h"

extern char** environ;

namespace quire {

namespace {

// Bytes gathered before they are written out.
constexpr size_t kSendBufferSize = 4096;

bool IsRegularExecutable(const std::string& path) {
  struct stat found {};
  return stat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program as execvp would find it: a name with a "/" as it is, another in the PATH entries
// (an empty entry is the current directory).
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (IsRegularExecutable(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  const std::string entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(entries.find(':', start), entries.size());
    std::string directory = entries.substr(start, end - start);
    const std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
    if (IsRegularExecutable(candidate)) return candidate;
    if (end == entries.size()) return std::nullopt;
    start = end + 1;
  }
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool SameDevice(const struct stat& a, int fd) {
  struct stat b {};
  return isatty(fd) && fstat(fd, &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

// While it lives, a closed pipe is a failed write and no signal: the reader ignores SIGPIPE, but
// a test or another host of this layer may not.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~PipeSignalHeld() {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
};

}  // namespace

bool PortStatusReady(int status) {
  return (status & LP_PBUSY) != 0 && (status & LP_POUTPA) == 0 && (status & LP_PSELECD) != 0 &&
         (status & LP_PERRORP) != 0;
}

// The controlling terminal is the one whose session it can name; the terminal of a standard
// stream is found by its device number, for a reader started without one.
bool IsReadersTerminal(int fd) {
  if (!isatty(fd)) return false;
  if (tcgetsid(fd) != -1) return true;
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return true;
  return SameDevice(opened, STDIN_FILENO) || SameDevice(opened, STDOUT_FILENO) ||
         SameDevice(opened, STDERR_FILENO);
}

PrinterChannel::PrinterChannel(std::optional<std::string> destination, ChildCollector& children,
                               int stall_limit_ms)
    : destination_(std::move(destination)), children_(children), room_(stall_limit_ms) {}

// A command still running is collected by its ChildCollector, or by the system once the reader
// ends.
PrinterChannel::~PrinterChannel() {
  CloseRunOutput();
  if (device_fd_ >= 0) close(device_fd_);
}

bool PrinterChannel::Ready() {
  CloseRunOutput();
  children_.CollectEnded();  // where no terminal reported their ends
  run_broken_ = false;
  run_stopped_ = false;
  pending_.clear();
  kind_ = Kind::kNone;
  if (destination_ && destination_->starts_with('|')) return ReadyCommand();
  if (destination_) return ReadyPath(*destination_);
  for (const std::string_view device : kDefaultPrinterDevices) {
    const std::string path(device);
    if (access(path.c_str(), F_OK) == 0) return ReadyPath(path);
  }
  return false;
}

// A device is opened once and kept. A FIFO must have a reader now. A file is appended to, made
// when it is not there. Each is opened without blocking and stays so.
bool PrinterChannel::ReadyPath(const std::string& path) {
  struct stat found {};
  const bool exists = stat(path.c_str(), &found) == 0;
  if (exists && S_ISCHR(found.st_mode)) return ReadyDevice(path);
  if (exists && S_ISFIFO(found.st_mode)) {
    run_fd_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    kind_ = Kind::kFifo;
    return run_fd_ >= 0;
  }
  if (exists && !S_ISREG(found.st_mode)) return false;
  run_fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  kind_ = Kind::kFile;
  return run_fd_ >= 0;
}

// The port status decides, where the device has one. The reader's own terminal is never the
// printer: what it was sent would land among the page on the screen.
bool PrinterChannel::ReadyDevice(const std::string& path) {
  if (device_fd_ < 0) {
    device_fd_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (device_fd_ < 0) return false;
    if (IsReadersTerminal(device_fd_)) {
      close(device_fd_);
      device_fd_ = -1;
      return false;
    }
  }
  kind_ = Kind::kDevice;
  run_fd_ = device_fd_;
  int status = 0;
  if (ioctl(device_fd_, LPGETSTATUS, &status) != 0) return true;  // no port status: writable is ready
  return PortStatusReady(status);
}

// Ready when the program exists; it is started with the first byte of the run.
bool PrinterChannel::ReadyCommand() {
  command_ = SplitAtBlanks(std::string_view(*destination_).substr(1));
  if (command_.empty()) return false;
  const std::optional<std::string> program = FindProgram(command_[0]);
  if (!program) return false;
  program_ = *program;
  kind_ = Kind::kCommand;
  return true;
}

// No shell: the program gets the words as its arguments, the job on its standard input, and
// nothing of the reader's terminal (its output would land on the screen). The signals the reader
// handles or ignores are at their defaults in it.
bool PrinterChannel::StartCommand() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const ChildSpawnAttributes attributes;
  std::vector<char*> argv;
  for (std::string& word : command_) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program_.c_str(), &actions, attributes.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (error != 0) {
    close(pipe_fds[1]);
    return false;
  }
  children_.Add(pid);
  run_fd_ = pipe_fds[1];
  SetNonBlocking(run_fd_);
  return true;
}

void PrinterChannel::Send(std::string_view bytes) {
  if (run_broken_ || run_stopped_ || kind_ == Kind::kNone) return;
  if (kind_ == Kind::kCommand && run_fd_ < 0 && !StartCommand()) {
    run_broken_ = true;
    return;
  }
  pending_.append(bytes);
  if (pending_.size() >= kSendBufferSize) Flush();
}

void PrinterChannel::Flush() {
  if (pending_.empty()) return;
  if (!run_broken_ && !run_stopped_ && run_fd_ >= 0) WriteOut(pending_);
  pending_.clear();
}

// A failed write drops the rest of the run (a pipe whose reader went away, a device in error, a
// file at the size limit), and so does a destination that takes nothing for the stall limit.
void PrinterChannel::WriteOut(std::string_view bytes) {
  PipeSignalHeld held;
  switch (BoundedWrite(run_fd_, bytes, room_)) {
    case WriteOutcome::kWritten:
      break;
    case WriteOutcome::kStopped:
      run_stopped_ = true;
      break;
    case WriteOutcome::kFailed:
    case WriteOutcome::kStalled:
      run_broken_ = true;
      break;
  }
}

// A device that failed or stalled is opened afresh by the next run: it may have been unplugged
// and plugged in again. A command is not waited for: it is collected when it ends.
void PrinterChannel::EndRun() {
  Flush();
  CloseRunOutput();
  room_.SetStopCheck({});
  if (kind_ == Kind::kDevice && run_broken_) {
    close(device_fd_);
    device_fd_ = -1;
  }
  kind_ = Kind::kNone;
}

// The device stays open between runs; what else a run wrote to is closed, so that a command or a
// FIFO's reader sees the end of the job.
void PrinterChannel::CloseRunOutput() {
  if (run_fd_ >= 0 && run_fd_ != device_fd_) close(run_fd_);
  run_fd_ = -1;
}

}  // namespace quire
