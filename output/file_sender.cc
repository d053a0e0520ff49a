#include "output/file_sender.h"

#include <optional>

#include "console/keyboard.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace quire {

void FileSender::SendToFile() {
  const std::optional<LineRange> range = dialogues_.AskOutputRange();
  if (!range) return;
  range_ = *range;
  if (!AskFileName()) return;
  // The name as the screen showed it: the file system meets it in UTF-8, while the prompt, the
  // messages and the name kept for the next prompt stay in code page 437.
  const std::string path = Cp437ToUtf8(send_file_name_);
  if (FileExists(path) && !MayOverwrite()) return;
  // A destination that takes nothing now is waited for with the keys looked at as between lines.
  BufferedFile file(RoomWait(stall_limit_ms_, [this] { return TakeWaitingKey() == Waiting::kEsc; }));
  if (!file.Create(path)) {
    dialogues_.ShowNotice(std::string("Cannot create ").append(send_file_name_));
    renderer_.DrawStatusBars();
    return;
  }
  switch (WriteFile(file)) {
    case Written::kStopped:
      return StopWriting(file);
    case Written::kFailed:
      return WriteFailed(file);
    case Written::kCloseFailed:
      dialogues_.ShowNotice("File write error");
      break;
    case Written::kWhole:
      break;
  }
  renderer_.DrawStatusBars();
}

// The writing, with the progress line on the bottom row while it lasts (the notices that follow
// a failure are not written over it).
FileSender::Written FileSender::WriteFile(BufferedFile& file) {
  ShowProgress();
  const Desk::Overlay progress = desk_.Open([this] { DrawProgress(); });
  for (int i = 0; i < 2; ++i) {
    file.PutLineEnd();
    if (file.CheckIo()) return Written::kFailed;
  }
  if (const Written written = WriteRange(file); written != Written::kWhole) return written;
  // A short file is written only now, from the buffer: its failure is reported like any other,
  // and an Esc while it waits for room stops as between lines.
  const bool closed = file.Close();
  if (file.Stopped()) return Written::kStopped;
  return closed ? Written::kWhole : Written::kCloseFailed;
}

bool FileSender::AskFileName() {
  PromptAnswer answer = dialogues_.PromptLine(kFileNamePrompt, send_file_name_);
  if (answer.text.size() > kSendFileNameLength) answer.text.resize(kSendFileNameLength);
  send_file_name_ = std::move(answer.text);
  if (answer.exit_key != key::kEsc) return true;
  renderer_.DrawStatusBars();
  return false;
}

bool FileSender::MayOverwrite() {
  Screen& screen = console_.screen();
  screen.CursorNormal();
  screen.MoveCursor(1, view_.ScreenRows);
  renderer_.DrawStatusBars();
  const KeyAnswer answer =
      dialogues_.bottom_row().AskKey({.text = kOverwriteQuestion, .attr = view_.PromptAttr}, [](const KeyAnswer& a) {
        return !a.extended && (a.code == key::kEnter || a.code == key::kEsc || a.code == 'N' || a.code == 'Y');
      });
  screen.CursorHidden();
  renderer_.UseTextAttr();
  renderer_.DrawStatusBars();
  return answer.code == key::kEnter || answer.code == 'Y';
}

// The progress line stays on the bottom row while the file is written.
void FileSender::ShowProgress() {
  DrawProgress();
  console_.Present();
}

void FileSender::DrawProgress() {
  std::string text = " . . . sending text to ";
  text += UpperText(send_file_name_);
  text += ' ';
  console_.screen().PutString(1, view_.ScreenRows, view_.PromptAttr, text);
}

// Whether writing ended early: stopped with Esc or a write failed. The lines decode as one
// sequence of their own, from a fresh state.
FileSender::Written FileSender::WriteRange(BufferedFile& file) {
  DecoderState state;
  for (int line = range_.first; line <= range_.last; ++line) {
    const std::optional<PlainLine> text =
        OutputText(decoder_, static_cast<uint16_t>(line), view_.MarginString, state);
    if (!text) continue;
    state = text->state;
    const bool failed = WriteLine(file, text->text, text->kind);
    if (file.Stopped() || TakeWaitingKey() == Waiting::kEsc) return Written::kStopped;
    if (failed) return Written::kFailed;
  }
  return Written::kWhole;
}

// True when a write failed. A failure is kept to the end of the line, so that the line end's
// own outcome does not hide it.
bool FileSender::WriteLine(BufferedFile& file, std::string_view text, LineKind kind) {
  bool failed = false;
  for (size_t i = 0; i < text.size() && !failed; ++i) {
    const int byte = FileByteFor(static_cast<uint8_t>(text[i]), kind);
    if (byte >= 0) file.Put(static_cast<uint8_t>(byte));
    failed = file.CheckIo();
  }
  file.PutLineEnd();
  return file.CheckIo() || failed;
}

// A key typed while the file is written is read and dropped, but for a plain Esc, which stops.
// (A change of size redraws the screen with the progress line, which is an overlay meanwhile.)
// Asked between lines, and between the short waits of a write that finds no room.
FileSender::Waiting FileSender::TakeWaitingKey() {
  const std::optional<BiosKey> waiting = desk_.WaitingKey();
  return waiting && *waiting == BiosKey{key::kEsc, false} ? Waiting::kEsc : Waiting::kNothing;
}

// Esc while writing: the file goes, nothing is reported.
void FileSender::StopWriting(BufferedFile& file) {
  file.CloseAndDelete();
  renderer_.DrawStatusBars();
  renderer_.DrawPage();
}

// The file stays with what could be written.
void FileSender::WriteFailed(BufferedFile& file) {
  dialogues_.ShowNotice("File write error");
  file.Close();
  renderer_.DrawStatusBars();
}

}  // namespace quire
