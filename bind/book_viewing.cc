#include "bind/book_viewing.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>

#include "bind/output_file.h"

namespace quire {
namespace {

constexpr mode_t kPrivateProgram = 0700;
constexpr int kCannotRun = 127;  // as a shell says of a program it cannot run
constexpr int kSignalStatus = 128;

// The signals that end a view, in the order one is taken when several wait.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Those the terminal sends the whole foreground group, the reader included, and that only the
// reader answers while it runs.
constexpr int kReadersOwnSignals[] = {SIGINT, SIGQUIT};
// Those passed on to the reader while it runs.
constexpr int kPassedOnSignals[] = {SIGTERM, SIGHUP};

sigset_t SetOf(std::span<const int> signals) {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int s : signals) ::sigaddset(&set, s);
  return set;
}

// The ending signals and SIGCHLD held back for the whole view, so that one that comes is taken
// where the view can still clean up, never in the middle of it.
class HeldForTheView {
 public:
  HeldForTheView() {
    sigset_t held = SetOf(kEndingSignals);
    ::sigaddset(&held, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldForTheView() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HeldForTheView(const HeldForTheView&) = delete;
  HeldForTheView& operator=(const HeldForTheView&) = delete;

  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

// A signal the binder was started with ignored (`nohup quire-bind`) stays ignored: held back, it
// would otherwise still be seen to come.
bool IgnoredFromTheStart(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// The ending signals that end this view.
sigset_t EndingSignals() {
  sigset_t ending;
  ::sigemptyset(&ending);
  for (const int s : kEndingSignals) {
    if (!IgnoredFromTheStart(s)) ::sigaddset(&ending, s);
  }
  return ending;
}

// An ending signal that came while it was held, taken off; nothing when none came.
std::optional<int> TakeEndingSignal(const sigset_t& ending) {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return std::nullopt;
  for (const int s : kEndingSignals) {
    if (::sigismember(&ending, s) != 1 || ::sigismember(&pending, s) != 1) continue;
    const sigset_t just_this = SetOf(std::span<const int>(&s, 1));
    const timespec now{0, 0};
    ::sigtimedwait(&just_this, nullptr, &now);
    return s;
  }
  return std::nullopt;
}

// SIGINT and SIGQUIT ignored for their lifetime, as a shell's system() does while its command
// runs; each one's own action is kept to give the reader and to put back.
class ReadersOwnSignalsIgnored {
 public:
  ReadersOwnSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(kReadersOwnSignals); ++i) {
      ::sigaction(kReadersOwnSignals[i], &ignore, &before_[i]);
    }
  }
  // One that came while the reader ran is still held, ignored or not: it is the reader's, and
  // taken off before the binder's own action is back.
  ~ReadersOwnSignalsIgnored() {
    const sigset_t own = SetOf(kReadersOwnSignals);
    const timespec now{0, 0};
    while (::sigtimedwait(&own, nullptr, &now) > 0) {
    }
    PutBack();
  }
  ReadersOwnSignalsIgnored(const ReadersOwnSignalsIgnored&) = delete;
  ReadersOwnSignalsIgnored& operator=(const ReadersOwnSignalsIgnored&) = delete;

  void PutBack() const {
    for (size_t i = 0; i < std::size(kReadersOwnSignals); ++i) {
      ::sigaction(kReadersOwnSignals[i], &before_[i], nullptr);
    }
  }

 private:
  struct sigaction before_[std::size(kReadersOwnSignals)];
};

// In the child, between fork and exec: the signals as the binder was given them, and the program.
[[noreturn]] void ExecReader(const std::string& program, const ReadersOwnSignalsIgnored& ignored,
                             const sigset_t& mask, const std::string& cannot_run) {
  ignored.PutBack();
  for (const int s : {SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  const std::string message = cannot_run + std::strerror(errno) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(kCannotRun);
}

struct ReaderEnd {
  int wait_status = 0;
  std::optional<int> passed_on;  // the signal the binder was sent and passed on, if any
};

// Waits for the reader to end, passing on a SIGTERM or SIGHUP sent to the binder meanwhile.
ReaderEnd WaitForReader(pid_t reader, const sigset_t& ending) {
  ReaderEnd end;
  sigset_t awaited;
  ::sigemptyset(&awaited);
  for (const int s : kPassedOnSignals) {
    if (::sigismember(&ending, s) == 1) ::sigaddset(&awaited, s);
  }
  ::sigaddset(&awaited, SIGCHLD);
  // SIGCHLD wakes the wait; the poll each second is there should one be missed.
  const timespec a_while{1, 0};
  while (true) {
    const int got = ::sigtimedwait(&awaited, nullptr, &a_while);
    if (got == SIGTERM || got == SIGHUP) {
      ::kill(reader, got);
      end.passed_on = got;
    }
    const pid_t ended = ::waitpid(reader, &end.wait_status, WNOHANG);
    if (ended == reader || (ended < 0 && errno != EINTR)) return end;
  }
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return kSignalStatus + WTERMSIG(wait_status);
  return 1;
}

// Ends the binder by `signal`, as the signal's own default action ends a process, so that
// whoever sent it sees the end it asked for.
[[noreturn]] void EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  const sigset_t just_this = SetOf(std::span<const int>(&signal, 1));
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal);
  ::_exit(kSignalStatus + signal);
}

struct ViewEnd {
  int status = 1;
  std::optional<int> signal;  // the binder ends by it once the files are gone
};

ViewEnd RunReader(const std::string& program, const sigset_t& mask, const sigset_t& ending, std::ostream& err) {
  if (const std::optional<int> early = TakeEndingSignal(ending)) return {1, early};
  const std::string cannot_run = program + ": cannot run the reader: ";
  const ReadersOwnSignalsIgnored ignored;
  const pid_t reader = ::fork();
  if (reader < 0) {
    err << cannot_run << std::strerror(errno) << "\n";
    return {};
  }
  if (reader == 0) ExecReader(program, ignored, mask, cannot_run);
  const ReaderEnd end = WaitForReader(reader, ending);
  return {StatusOf(end.wait_status), end.passed_on};
}

}  // namespace

int ViewBook(std::span<const uint8_t> reader, const std::string& temporary_folder, std::ostream& err) {
  ViewEnd end;
  const sigset_t ending = EndingSignals();
  {
    const HeldForTheView held;
    std::string folder = temporary_folder + "/quire-view-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      err << temporary_folder << ": cannot make a private folder: " << std::strerror(errno) << "\n";
      return 1;
    }
    const std::string program = folder + "/book";
    const std::string fault = WriteOutput(program, reader, kPrivateProgram);
    if (fault.empty()) {
      end = RunReader(program, held.before(), ending, err);
    } else {
      err << program << ": " << fault << "\n";
      end.signal = TakeEndingSignal(ending);
    }
    ::unlink(program.c_str());
    ::rmdir(folder.c_str());
    if (end.signal) EndBy(*end.signal);
  }
  return end.status;
}

}  // namespace quire
