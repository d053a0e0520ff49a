#include "console/tty_modes.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/exit_routines.h"

namespace quire {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// The counterpart of Ctrl-Break.
constexpr std::array<int, 3> kBreakSignals = {SIGINT, SIGTERM, SIGHUP};
// The other signals whose default action ends the process (the real-time ones too, below), and
// those whose default also dumps core: the terminal is given back, then the signal takes its
// default action, so whoever sent it sees the end it asked for.
constexpr std::array<int, 8> kEndSignals = {SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT};
// SIGXFSZ is not among them: it is ignored, so that a file-size limit is an error of the write.
constexpr std::array<int, 9> kCoreSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGABRT,
                                             SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU};
// A stop from outside: the terminal is given back before the stop and taken again after it.
constexpr std::array<int, 3> kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

constexpr size_t kMaxBytes = 1024;
constexpr size_t kMaxHandled = 96;

// What the handlers need. Filled in before they are installed; `armed` is set last.
struct ProcessModes {
  std::atomic<bool> armed{false};  // a terminal is open
  std::atomic<bool> taken{false};  // it is in the reader's modes now
  termios found{};
  termios raw{};
  std::array<char, kMaxBytes> start{};
  size_t start_size = 0;
  std::array<char, kMaxBytes> restore{};
  size_t restore_size = 0;
  int wake_write = -1;
  // The program the reader runs and waits for, 0 while none runs.
  std::atomic<pid_t> running_program{0};
  std::array<int, kMaxHandled> signals{};
  std::array<struct sigaction, kMaxHandled> previous{};
  size_t installed = 0;
  bool restores_at_exit = false;
};
ProcessModes g_modes;

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

void WriteRaw(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(kOut, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void Wake(char byte) {
  [[maybe_unused]] const ssize_t n = write(g_modes.wake_write, &byte, 1);
}

// Async-signal-safe, like everything the handlers call.
void GiveBack() {
  if (!g_modes.taken.exchange(false)) return;
  WriteRaw(g_modes.restore.data(), g_modes.restore_size);
  tcsetattr(kIn, TCSADRAIN, &g_modes.found);
}

// `force`: even when the terminal is in the reader's modes already, since whoever ran while the
// reader was stopped may have changed them.
void TakeAgain(bool force, bool wake) {
  if (!g_modes.armed.load()) return;
  if (g_modes.taken.exchange(true) && !force) return;
  tcsetattr(kIn, TCSADRAIN, &g_modes.raw);
  WriteRaw(g_modes.start.data(), g_modes.start_size);
  if (wake) Wake(kWakeRedraw);
}

// The final give-back: once, whichever end comes first.
void RestoreForGood() {
  if (!g_modes.armed.exchange(false)) return;
  GiveBack();
}

// How long the break end waits for a program the reader runs to end on the signal passed on.
constexpr int kProgramEndWaitMs = 2000;
constexpr int kProgramEndStepMs = 10;

// An end from outside while a program runs is the program's end too: the signal is passed on to
// it, and it is given a short while to go, so that it does not outlive the reader as an orphan.
void EndRunningProgram(int signal_number) {
  const pid_t program = g_modes.running_program.load();
  if (program <= 0 || kill(program, signal_number) != 0) return;
  for (int waited = 0; waited < kProgramEndWaitMs; waited += kProgramEndStepMs) {
    int status = 0;
    const pid_t result = waitpid(program, &status, WNOHANG);
    if (result == program || (result < 0 && errno != EINTR)) return;
    timespec step{0, kProgramEndStepMs * 1000000L};
    nanosleep(&step, nullptr);
  }
}

void OnBreak(int signal_number) {
  EndRunningProgram(signal_number);
  BreakEnd();
}

// Installed to run once (SA_RESETHAND) and not held back while it runs (SA_NODEFER), so raising
// the signal again takes the default action at once: the end, or the core dump, stays the
// signal's own.
void OnEnd(int signal_number) {
  RunExitRoutines();
  RestoreForGood();
  raise(signal_number);
}

struct sigaction Action(void (*handler)(int), int flags);

// Gives the terminal back, stops as the signal would, and when continued takes the terminal
// again and asks for the whole frame.
void OnStop(int signal_number) {
  const int saved_errno = errno;
  GiveBack();
  struct sigaction stop = Action(SIG_DFL, 0);
  struct sigaction ours {};
  sigaction(signal_number, &stop, &ours);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);  // stops here; an orphaned process group discards it and goes on
  sigaction(signal_number, &ours, nullptr);
  TakeAgain(false, true);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  TakeAgain(true, true);
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  Wake(kWakeRedraw);
  errno = saved_errno;
}

// Only wakes the wait for a key, which collects the reader's own children that have ended: a
// wait here would take the status of a program that another part of the reader waits for.
void OnChildEnded(int) {
  const int saved_errno = errno;
  Wake(kWakeChildEnded);
  errno = saved_errno;
}

struct sigaction Action(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // An interrupt or a stop while a handler runs waits for it: the end runs once either way.
  for (const int s : kBreakSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kStopSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGCONT);
  return action;
}

void Install(int signal_number, void (*handler)(int), int flags) {
  if (g_modes.installed == kMaxHandled) return;
  const struct sigaction action = Action(handler, flags);
  const size_t i = g_modes.installed;
  if (sigaction(signal_number, &action, &g_modes.previous[i]) != 0) return;
  g_modes.signals[i] = signal_number;
  ++g_modes.installed;
}

void InstallHandlers() {
  g_modes.installed = 0;
  for (const int s : kBreakSignals) Install(s, OnBreak, 0);
  for (const int s : kEndSignals) Install(s, OnEnd, SA_RESETHAND | SA_NODEFER);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Install(s, OnEnd, SA_RESETHAND | SA_NODEFER);
  for (const int s : kCoreSignals) Install(s, OnEnd, SA_RESETHAND | SA_NODEFER);
  for (const int s : kStopSignals) Install(s, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCHLD, OnChildEnded, SA_RESTART | SA_NOCLDSTOP);
  // A closed pipe (a printer command that went away) is an error of that write, and a file that
  // reaches the size limit an error of its write: never an end.
  Install(SIGPIPE, SIG_IGN, 0);
  Install(SIGXFSZ, SIG_IGN, 0);
}

void SetHandler(int signal_number, void (*handler)(int), int flags) {
  const struct sigaction action = Action(handler, flags);
  sigaction(signal_number, &action, nullptr);
}

void UninstallHandlers() {
  for (size_t i = 0; i < g_modes.installed; ++i) sigaction(g_modes.signals[i], &g_modes.previous[i], nullptr);
  g_modes.installed = 0;
}

// std::exit skips the destructors of the objects on the stack; this gives the terminal back then.
void RestoreAtExit() {
  if (g_modes.restores_at_exit) return;
  g_modes.restores_at_exit = true;
  std::atexit(RestoreForGood);
}

size_t CopyBytes(std::string_view from, std::array<char, kMaxBytes>& to) {
  const size_t size = std::min(from.size(), to.size());
  std::memcpy(to.data(), from.data(), size);
  return size;
}

}  // namespace

bool TakeTerminal(const TtyModes& modes) {
  if (g_modes.armed.load()) {
    errno = EBUSY;
    return false;
  }
  g_modes.found = modes.found;
  g_modes.raw = modes.raw;
  g_modes.start_size = CopyBytes(modes.start, g_modes.start);
  g_modes.restore_size = CopyBytes(modes.restore, g_modes.restore);
  g_modes.wake_write = modes.wake_write;
  if (tcsetattr(kIn, TCSAFLUSH, &modes.raw) != 0) return false;
  g_modes.taken.store(true);
  g_modes.armed.store(true);
  InstallHandlers();
  RestoreAtExit();
  WriteRaw(g_modes.start.data(), g_modes.start_size);
  return true;
}

void SetModeBytes(std::string_view start, std::string_view restore) {
  sigset_t all{};
  sigset_t before{};
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  g_modes.start_size = CopyBytes(start, g_modes.start);
  g_modes.restore_size = CopyBytes(restore, g_modes.restore);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ReleaseTerminal() {
  RestoreForGood();
  UninstallHandlers();
  g_modes.wake_write = -1;
}

void SuspendTerminal() { GiveBack(); }

void SignalsForProgram(bool running) {
  if (!g_modes.armed.load()) return;
  if (running) {
    for (const int s : {SIGINT, SIGQUIT}) SetHandler(s, SIG_IGN, 0);
    for (const int s : kStopSignals) SetHandler(s, SIG_DFL, 0);
    SetHandler(SIGCONT, SIG_DFL, 0);
    return;
  }
  SetHandler(SIGINT, OnBreak, 0);
  SetHandler(SIGQUIT, OnEnd, SA_RESETHAND | SA_NODEFER);
  for (const int s : kStopSignals) SetHandler(s, OnStop, SA_RESTART);
  SetHandler(SIGCONT, OnContinue, SA_RESTART);
}

void WatchRunningProgram(pid_t pid) { g_modes.running_program.store(pid); }

void RawInputOnly(bool raw) {
  if (!g_modes.armed.load()) return;
  tcsetattr(kIn, TCSADRAIN, raw ? &g_modes.raw : &g_modes.found);
}

void ResumeTerminal(bool wake) { TakeAgain(false, wake); }

void BreakEnd() {
  RunExitRoutines();
  RestoreForGood();
  WriteRaw("^C\r\n", 4);
  _exit(255);
}

}  // namespace quire
