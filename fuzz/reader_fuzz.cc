// A whole reader on the in-memory terminal: a book built from the input with the ImageBuilder,
// then the rest of the input as a script of key bursts (bytes as typed or pasted, keys the reader
// acts on, a key held down, a lone Esc) and resizes (80 x 24 to 80 x 60, smaller, narrower,
// wider), and at the end the bursts that quit from anywhere. The reader must never crash, hang,
// read outside the image or break a promise it keeps at every wait (tests/support/
// reader_script.h); with a terminal type chosen, every frame must also arrive exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "book/image_builder.h"
#include "fuzz/checked_terminal.h"
#include "fuzz/fuzz_input.h"

namespace quire::fuzz {
namespace {

using testing::kReaderKeys;
using testing::ScriptStep;

constexpr int kMaxBookLines = 4000;
// Keys a run may type, so that a run ends soon whatever the input.
constexpr size_t kMaxTyped = 20000;

// The text lines of the input, repeated to make longer books; a carriage return would end a line
// early, so it becomes another control code.
std::vector<std::string> BookLines(const std::string& text, int repeats) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::replace(line.begin(), line.end(), '\r', '\x0e');
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::vector<std::string> book;
  for (int r = 0; r < repeats && static_cast<int>(book.size()) < kMaxBookLines; ++r) {
    for (const std::string& line : lines) book.push_back(line);
  }
  if (static_cast<int>(book.size()) > kMaxBookLines) book.resize(kMaxBookLines);
  return book;
}

std::optional<BookImage> BuildBook(Input& input) {
  ImageBuilder builder;
  const uint8_t flags = input.Byte();
  builder.SetPackedTextFlag(flags & 1);
  builder.SetMarginWidth(static_cast<uint8_t>(input.Between(0, 80)));
  builder.SetSchemeNumber(static_cast<uint8_t>(input.Between(0, 18)));
  builder.SetMenuStyle(static_cast<uint8_t>(input.Between(0, 4)));
  builder.SetOutputOptions(static_cast<uint8_t>(input.Between(0, 3)));
  const int sections = input.Between(0, 56);
  const int headings = input.Between(0, 3);
  const int info_lines = input.Between(0, 10);
  const int repeats = input.Between(1, 64);
  const std::vector<std::string> lines = BookLines(input.Take(input.Word() % 2048), repeats);
  builder.SetTitle(lines.front());
  for (int i = 0; i < headings; ++i) builder.AddHeading(lines[static_cast<size_t>(i) % lines.size()]);
  for (int i = 0; i < info_lines; ++i) builder.AddInfoLine(lines[static_cast<size_t>(i) % lines.size()]);
  const int count = static_cast<int>(lines.size());
  const int every = std::max(1, count / std::max(sections, 1));
  for (int i = 0; i < count; ++i) {
    if (i % every == 0 && builder.SectionCount() < std::min(sections, count)) {
      builder.StartSection(lines[static_cast<size_t>(i)]);
    }
    builder.AddLine(lines[static_cast<size_t>(i)]);
  }
  ImageBuilder::Result built = builder.Build();
  if (!built.ok) return std::nullopt;
  return std::move(built.image);
}

TerminalSize SizeFrom(uint8_t choice) {
  static constexpr int kColumns[] = {80, 80, 80, 60, 120, 132, 79, 81};
  const int rows = (choice & 0x80) ? 1 + (choice & 0x7F) % 23 : 24 + (choice & 0x7F) % 37;
  return {kColumns[choice % 8], rows};
}

// The rest of the input as steps of the script, until it or the budget of keys runs out.
class InputScript {
 public:
  explicit InputScript(Input& input) : input_(input) {}

  std::optional<ScriptStep> Next() {
    if (input_.Empty() || typed_ > kMaxTyped) return std::nullopt;
    ScriptStep step;
    const uint8_t c = input_.Byte();
    if (c < 0x40) {
      step.bytes = input_.Take(static_cast<size_t>(c) + 1);
    } else if (c < 0x80) {
      for (int i = c % 16; i >= 0; --i) step.bytes += Key();
    } else if (c < 0xA0) {
      const std::string key = Key();
      for (int i = (c & 0x1F) * 4; i >= 0; --i) step.bytes += key;
    } else if (c < 0xC0) {
      step.resize = SizeFrom(input_.Byte());
    } else {
      step.bytes = "\x1b";
    }
    typed_ += step.bytes.size() + 1;
    return step;
  }

 private:
  std::string Key() { return std::string(kReaderKeys[input_.Byte() % std::size(kReaderKeys)]); }

  Input& input_;
  size_t typed_ = 0;
};

void Run(Input& input) {
  const uint8_t terminal = input.Byte();
  const TerminalSize start = SizeFrom(input.Byte() & 0x7F);  // the reader starts on 24 rows or more
  std::optional<BookImage> image = BuildBook(input);
  if (!image) return;
  // Types 0..6 render and check every frame; the rest keep the frames only, which is faster.
  const int type = terminal % 10;
  std::optional<TerminalCaps> caps;
  if (type < kTerminalTypeCount) caps = CapsOf(type);
  const int colours = caps ? caps->colours : (terminal / 10) % 3 * 8;
  InputScript script(input);
  CheckedTerminal screen({std::max(start.columns, kScreenColumns), start.rows}, colours,
                         [&script] { return script.Next(); }, caps);
  RunCheckedReader(screen, *image);
}

}  // namespace
}  // namespace quire::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Input input({data, size});
  quire::fuzz::Run(input);
  return 0;
}
