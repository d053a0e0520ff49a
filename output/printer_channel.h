// The printer as this system reaches it: the destination QUIRE_PRINTER names, a printer device, a
// FIFO, a file or a command that takes the job on its standard input.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/printer_port.h"

namespace quire {

// A destination that is not set stands for the first of these that exists.
inline constexpr std::string_view kDefaultPrinterDevices[] = {"/dev/usb/lp0", "/dev/lp0"};
// How long the end of a run waits for a command to take the job and exit; one that takes longer
// is collected later.
inline constexpr int kCommandExitWaitMs = 2000;
// How long a FIFO or a command may leave its input full before what is sent to it is dropped, as
// a printer that stays busy would time out.
inline constexpr int kStallLimitMs = 10000;

// What a status byte of the port (LPGETSTATUS) says: not busy, paper present, selected and no
// error.
bool PortStatusReady(int status);

class PrinterChannel : public PrinterPort {
 public:
  // `destination` as QUIRE_PRINTER gives it; nullopt when it is not set.
  explicit PrinterChannel(std::optional<std::string> destination, int stall_limit_ms = kStallLimitMs);
  ~PrinterChannel() override;
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  bool Ready() override;
  void Send(std::string_view bytes) override;
  void Flush() override;
  void EndRun() override;

 private:
  enum class Kind { kNone, kDevice, kFifo, kFile, kCommand };

  bool ReadyPath(const std::string& path);
  bool ReadyCommand();
  bool StartCommand();
  void WriteOut(std::string_view bytes);
  bool WaitWritable();
  void CloseRunOutput();
  void CollectCommands(bool wait);

  std::optional<std::string> destination_;
  int stall_limit_ms_;
  Kind kind_ = Kind::kNone;
  int device_fd_ = -1;  // a printer device, opened at the first run and kept
  int run_fd_ = -1;     // what this run writes to: the device, a FIFO, a file or a command's input
  bool run_broken_ = false;  // a write of this run failed; the rest of it is dropped
  std::vector<std::string> command_;  // the words of the command
  std::string program_;               // the program found for the first of them
  std::vector<pid_t> commands_;       // started and not yet collected
  std::string pending_;
};

}  // namespace quire
