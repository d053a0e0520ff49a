#include "bind/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

namespace quire {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = std::size(kSignals);

// The one piece of process-wide state: a signal handler has nothing else to find the file by.
// The name and the flag are written only while the three signals are blocked, and the flag is
// set after the name is whole, so a handler never reads a name half written.
struct Guard {
  char name[PATH_MAX];
  std::atomic<bool> armed;
  // What each signal did before the handler was put in, to put back once the file is gone.
  struct sigaction previous[kSignalCount];
  bool installed[kSignalCount];
};
static_assert(std::atomic<bool>::is_always_lock_free);
Guard signal_guard;

// Only async-signal-safe calls: the file goes, then the signal is sent again with its default
// action, so that the process ends as the signal says and its parent can tell.
extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (signal_guard.armed.load()) ::unlink(signal_guard.name);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

// Holds the three signals back for its lifetime; one that arrives meanwhile is delivered when
// it ends, once the guard is consistent again.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : kSignals) ::sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A signal that was ignored stays ignored: `nohup quire-bind` must not end on a hangup.
void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaddset(&action.sa_mask, signal);
  for (size_t i = 0; i < kSignalCount; ++i) {
    signal_guard.installed[i] = false;
    if (::sigaction(kSignals[i], nullptr, &signal_guard.previous[i]) != 0) continue;
    if (signal_guard.previous[i].sa_handler == SIG_IGN) continue;
    signal_guard.installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (signal_guard.installed[i]) ::sigaction(kSignals[i], &signal_guard.previous[i], nullptr);
    signal_guard.installed[i] = false;
  }
}

}  // namespace

TemporaryFile::TemporaryFile(std::string name_template) : name_(std::move(name_template)) {
  if (name_.size() >= sizeof signal_guard.name) {
    errno = ENAMETOOLONG;
    return;
  }
  const SignalsHeld held;
  if (signal_guard.armed.load()) {
    errno = EBUSY;
    return;
  }
  fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
  if (fd_ < 0) return;
  std::memcpy(signal_guard.name, name_.c_str(), name_.size() + 1);
  signal_guard.armed.store(true);
  guarded_ = true;
  InstallHandlers();
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!guarded_) return;
  const SignalsHeld held;
  ::unlink(name_.c_str());
  signal_guard.armed.store(false);
  RestoreHandlers();
}

bool TemporaryFile::Close() {
  const int closed = ::close(fd_);
  fd_ = -1;
  return closed == 0;
}

bool TemporaryFile::Place(const std::string& path) {
  const SignalsHeld held;
  if (::rename(name_.c_str(), path.c_str()) != 0) return false;
  signal_guard.armed.store(false);
  guarded_ = false;
  RestoreHandlers();
  return true;
}

}  // namespace quire
