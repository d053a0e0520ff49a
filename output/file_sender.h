// The T command: a part of the book written to a text file the user names, as plain code page 437
// text with CR LF line ends and the emphasis codes shown as "<" and ">".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book.h"
#include "book/line_decoder.h"
#include "console/console.h"
#include "output/bounded_write.h"
#include "output/buffered_file.h"
#include "output/dialogues.h"
#include "viewer/desk.h"
#include "viewer/renderer.h"
#include "viewer/view_state.h"

namespace quire {

inline constexpr std::string_view kFileNamePrompt = "Filename to send to: ";
inline constexpr std::string_view kOverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
inline constexpr size_t kSendFileNameLength = 80;

// What a byte of a line's text becomes in the file; -1 for nothing. A "~" is left out of a plain
// line, where it marks a page break and the screen hides it, and kept in the other kinds, where
// the screen shows it.
inline int FileByteFor(uint8_t b, LineKind kind = LineKind::PlainLine) {
  if (IsEmphasisOn(b)) return '<';
  if (IsEmphasisOff(b)) return '>';
  if (b == kFormFeed) return ' ';
  if (b == kTilde && kind == LineKind::PlainLine) return -1;
  return b;
}

class FileSender {
 public:
  // `range`: the lines written, as the range question sets them (the find's range too).
  // `stall_limit_ms`: how long a destination may take nothing before the write fails.
  FileSender(Desk& desk, Book& book, LineRange& range, int stall_limit_ms = kStallLimitMs)
      : desk_(desk),
        console_(desk.console()),
        decoder_(desk.decoder()),
        renderer_(desk.renderer()),
        view_(desk.view()),
        range_(range),
        dialogues_(desk, book),
        stall_limit_ms_(stall_limit_ms) {}

  // The whole command: range, file name, overwrite question, writing with its progress line, and
  // the notices of what failed.
  void SendToFile();

  // The last name entered, offered again by the next prompt.
  const std::string& SendFileName() const { return send_file_name_; }

 private:
  bool AskFileName();
  bool MayOverwrite();
  void ShowProgress();
  void DrawProgress();
  enum class Written { kWhole, kStopped, kFailed, kCloseFailed };
  Written WriteFile(BufferedFile& file);
  Written WriteRange(BufferedFile& file);
  bool WriteLine(BufferedFile& file, std::string_view text, LineKind kind);
  enum class Waiting { kNothing, kEsc };
  Waiting TakeWaitingKey();
  void StopWriting(BufferedFile& file);
  void WriteFailed(BufferedFile& file);

  Desk& desk_;
  Console& console_;
  LineDecoder& decoder_;
  Renderer& renderer_;
  ViewState& view_;
  LineRange& range_;
  OutputDialogues dialogues_;
  int stall_limit_ms_;
  std::string send_file_name_;
};

}  // namespace quire
