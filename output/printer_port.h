// What printing needs of the printer: a ready test, and a byte channel that passes every byte
// unchanged. Errors after the start of a run are not reported: printing goes on regardless.
#pragma once

#include <string_view>

namespace quire {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Whether the printer can take a job now; asked once at the start of each print run.
  virtual bool Ready() = 0;
  virtual void Send(std::string_view bytes) = 0;
  // What was sent reaches the printer before the reader waits on the user.
  virtual void Flush() = 0;
  // The run is over, finished or stopped: the job is handed on as it stands.
  virtual void EndRun() = 0;
};

}  // namespace quire
