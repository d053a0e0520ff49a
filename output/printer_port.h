// What printing needs of the printer: a ready test, and a byte channel that passes every byte
// unchanged. Errors after the start of a run are not reported: printing goes on regardless.
#pragma once

#include <string_view>

#include "output/bounded_write.h"

namespace quire {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Whether the printer can take a job now; asked once at the start of each print run.
  virtual bool Ready() = 0;
  // For the rest of the run, a send that waits for the printer to take bytes asks `stop` between
  // its short waits; once it says yes, nothing more of the run is sent and Stopped() is true.
  virtual void WatchForStop(StopCheck stop) = 0;
  virtual bool Stopped() const = 0;
  virtual void Send(std::string_view bytes) = 0;
  // What was sent reaches the printer before the reader waits on the user.
  virtual void Flush() = 0;
  // The run is over, finished or stopped: the job is handed on as it stands.
  virtual void EndRun() = 0;
};

}  // namespace quire
