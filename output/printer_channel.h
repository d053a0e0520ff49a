// The printer as this system reaches it: the destination QUIRE_PRINTER names, a printer device, a
// FIFO, a file or a command that takes the job on its standard input.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/child_collector.h"
#include "output/bounded_write.h"
#include "output/printer_port.h"

namespace quire {

// A destination that is not set stands for the first of these that exists.
inline constexpr std::string_view kDefaultPrinterDevices[] = {"/dev/usb/lp0", "/dev/lp0"};

// What a status byte of the port (LPGETSTATUS) says: not busy, paper present, selected and no
// error.
bool PortStatusReady(int status);

// Whether `fd` is a terminal the reader's own screen may be on: its controlling terminal, or the
// terminal of its standard input, output or error. Another terminal (a serial line a printer
// hangs on) is a device like any other.
bool IsReadersTerminal(int fd);

// Every destination is written without blocking: one that takes nothing is waited for in short
// polls with the keys looked at (WatchForStop), and a run whose destination takes nothing for
// `stall_limit_ms` drops the rest of it, as a printer that stays busy would time out.
class PrinterChannel : public PrinterPort {
 public:
  // `destination` as QUIRE_PRINTER gives it; nullopt when it is not set. The commands started
  // are handed to `children`, which collects each when it ends.
  PrinterChannel(std::optional<std::string> destination, ChildCollector& children,
                 int stall_limit_ms = kStallLimitMs);
  ~PrinterChannel() override;
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  bool Ready() override;
  void WatchForStop(StopCheck stop) override { room_.SetStopCheck(std::move(stop)); }
  bool Stopped() const override { return run_stopped_; }
  void Send(std::string_view bytes) override;
  void Flush() override;
  void EndRun() override;

 private:
  enum class Kind { kNone, kDevice, kFifo, kFile, kCommand };

  bool ReadyPath(const std::string& path);
  bool ReadyDevice(const std::string& path);
  bool ReadyCommand();
  bool StartCommand();
  void WriteOut(std::string_view bytes);
  void CloseRunOutput();

  std::optional<std::string> destination_;
  ChildCollector& children_;
  RoomWait room_;
  Kind kind_ = Kind::kNone;
  int device_fd_ = -1;  // a printer device, opened at the first run and kept
  int run_fd_ = -1;     // what this run writes to: the device, a FIFO, a file or a command's input
  bool run_broken_ = false;   // a write of this run failed or stalled; the rest of it is dropped
  bool run_stopped_ = false;  // the user stopped a send that waited; the rest of it is dropped
  std::vector<std::string> command_;  // the words of the command
  std::string program_;               // the program found for the first of them
  std::string pending_;
};

}  // namespace quire
