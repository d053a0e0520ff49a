#include "bind/bind_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <streambuf>
#include <string_view>

#include "bind/book_compiler.h"
#include "bind/book_viewing.h"
#include "bind/command_line.h"
#include "bind/file_io.h"
#include "bind/output_file.h"
#include "bind/reader_file.h"
#include "bind/source_binding.h"
#include "bind/source_parser.h"
#include "bind/source_reading.h"
#include "bind/source_writer.h"
#include "book/book_image.h"
#include "book/image_check.h"
#include "text/utf8.h"
#include "version.h"

namespace quire {
namespace {

constexpr mode_t kReaderMode = 0755;
constexpr mode_t kImageMode = 0644;

// No input is read past what it can be, so that a wrong file (/dev/zero, a disk image) is refused
// at once instead of filling the memory.
//
// A source: the longest way to write one stored byte is a six-letter phrase of packed text
// (" will " and the like); {xHH} takes five bytes, a UTF-8 character three. So the largest book
// that fits has well under 6 * 294994 bytes (1.8 MB) of source, and four times that leaves room
// for comments and blank lines.
constexpr size_t kLongestSourceFormOfAByte = 6;
constexpr size_t kMostSourceBytes = size_t{8} << 20;
static_assert(kMostSourceBytes >= 4 * kLongestSourceFormOfAByte * kImageSize);
// A reader is some 5 MB, 11 MB with the sanitizers.
constexpr size_t kMostReaderBytes = size_t{64} << 20;

std::string TooLarge(std::string_view what, size_t most) {
  return "too large for " + std::string(what) + " (more than " + std::to_string(most) + " bytes)";
}

// Why a file read as an image is none, or the empty string.
std::string NotAnImage(const FileBytes& file) {
  std::string size;
  if (file.too_large && file.file_size == 0) {
    size = "more than " + std::to_string(kImageSize);
  } else if (file.too_large) {
    size = std::to_string(file.file_size);
  } else if (file.bytes.size() != kImageSize) {
    size = std::to_string(file.bytes.size());
  } else {
    return "";
  }
  return "not a book image: " + size + " bytes (a book image has exactly " + std::to_string(kImageSize) + ")";
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

FileBytes ReadReader(const std::string& path) {
  FileBytes reader = ReadFileBytes(path, kMostReaderBytes);
  if (reader.too_large) reader.error = TooLarge("a Quire reader", kMostReaderBytes);
  return reader;
}

class Command {
 public:
  Command(const BindEnvironment& environment, const HeaderOverrides& overrides, std::ostream& out,
          std::ostream& err)
      : environment_(environment), overrides_(overrides), out_(out), err_(err) {}

  int Run(const BindOptions& options);

 private:
  int BindSources();
  int BindImage();
  int Extract();
  int ExtractSource(const BookImage& image, const std::string& broken);
  int Deliver(const BookImage& image, const std::string& input);
  std::optional<std::vector<uint8_t>> BoundReader(const BookImage& image, const std::string& input);
  void ReportWarnings(const SourceReport& source, const std::optional<Diagnostic>& fault);
  void ReportFault(const BoundBook& bound);
  int Refuse(const std::string& file, const std::string& reason);
  void ReportFigures(const BookFigures& figures);

  const BindEnvironment& environment_;
  const HeaderOverrides& overrides_;
  std::ostream& out_;
  std::ostream& err_;
  BindOptions options_;
};

int Command::Run(const BindOptions& options) {
  options_ = options;
  for (const std::string& input : options_.inputs) {
    if (IsSameFile(options_.output, input)) return Refuse(options_.output, "would overwrite its own input " + input);
  }
  if (options_.mode == BindMode::kSource) return BindSources();
  if (options_.mode == BindMode::kImage) return BindImage();
  return Extract();
}

int Command::BindSources() {
  std::vector<FileBytes> files;
  std::vector<SourceText> sources;
  files.reserve(options_.inputs.size());
  for (const std::string& input : options_.inputs) {
    files.push_back(ReadFileBytes(input, kMostSourceBytes));
    const FileBytes& file = files.back();
    const SourceFormat format = options_.format == SourceFormat::kAuto ? FormatOfName(input) : options_.format;
    if (file.too_large) return Refuse(input, TooLarge(FormatWhat(format), kMostSourceBytes));
    if (!file.ok) return Refuse(input, file.error);
    sources.push_back({input, {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()}});
  }
  BindRequest request;
  request.format = options_.format;
  request.overrides = &overrides_;
  request.strict = options_.strict;
  request.date = environment_.today;
  const BoundBook bound = quire::BindSources(sources, request);
  ReportFault(bound);
  if (!bound.ok) return 1;
  const int status = Deliver(bound.image, options_.inputs.front());
  if (status == 0 && !options_.view) ReportFigures(bound.figures);
  return status;
}

// The warnings of each source that come before the first fault, then the fault.
void Command::ReportFault(const BoundBook& bound) {
  const std::optional<BindFault>& fault = bound.fault;
  for (size_t i = 0; i < bound.sources.size(); ++i) {
    if (fault && fault->source && *fault->source < i) break;
    const bool here = fault && fault->source == i;
    ReportWarnings(bound.sources[i], here ? std::optional<Diagnostic>(fault->diagnostic) : std::nullopt);
  }
  if (!fault) return;
  if (fault->source) {
    err_ << FormatDiagnostic(bound.sources[*fault->source].path, fault->diagnostic) << "\n";
  } else {
    err_ << "quire-bind: " << fault->diagnostic.message << "\n";
  }
}

// The figures go with the help and the version, unless the book itself went to standard output.
void Command::ReportFigures(const BookFigures& figures) {
  std::ostream& to = IsSameFile(options_.output, "/dev/stdout") ? err_ : out_;
  std::string names;
  for (const std::string& input : options_.inputs) names += (names.empty() ? "" : ", ") + input;
  to << names << ": " << FormatFigures(figures) << "\n";
}

// The warnings that come before the first fault, as far as the reading of the source got: the
// first few of them (a book with a fault in every line would otherwise bury the fault under as
// many warnings), then how many more there were. A fault about the whole book (line 0) comes after
// every line.
void Command::ReportWarnings(const SourceReport& source, const std::optional<Diagnostic>& fault) {
  const size_t before_fault = source.warnings.CountBefore(fault);
  size_t shown = 0;
  for (const Diagnostic& warning : source.warnings) {
    if (shown == before_fault) break;
    err_ << FormatDiagnostic(source.path, {warning.line, warning.column, "warning: " + warning.message}) << "\n";
    ++shown;
  }
  const size_t left_out = before_fault - shown;
  if (left_out > 0) {
    err_ << source.path << ": ... and " << left_out << " more warning" << (left_out == 1 ? "" : "s") << "\n";
  }
}

int Command::BindImage() {
  const FileBytes file = ReadFileBytes(options_.inputs.front(), kImageSize);
  if (!file.ok && !file.too_large) return Refuse(options_.inputs.front(), file.error);
  const std::string not_an_image = NotAnImage(file);
  if (!not_an_image.empty()) return Refuse(options_.inputs.front(), not_an_image);
  const BookImage image(file.bytes);
  const std::string fault = CheckImage(image);
  if (!fault.empty()) return Refuse(options_.inputs.front(), "not a sound book image: " + fault);
  return Deliver(image, options_.inputs.front());
}

int Command::Extract() {
  const FileBytes reader = ReadReader(options_.inputs.front());
  if (!reader.ok) return Refuse(options_.inputs.front(), reader.error);
  const AreaSearch area = FindBookArea(reader.bytes);
  if (!area.ok) return Refuse(options_.inputs.front(), area.error);
  const std::span<const uint8_t> image(reader.bytes.data() + area.image_offset, kImageSize);
  // Written all the same: a broken image is worth looking at, and binding refuses it anyway.
  const std::string broken = CheckImage(BookImage(image));
  if (!broken.empty()) err_ << options_.inputs.front() << ": warning: its book image is not sound: " << broken << "\n";
  if (options_.source) return ExtractSource(BookImage(image), broken);
  const std::string fault = WriteOutput(options_.output, image, kImageMode);
  if (!fault.empty()) return Refuse(options_.output, fault);
  return 0;
}

// A source is written only for a sound image, and only when binding it gives the same book;
// where that is not the same bytes, the warning says so.
int Command::ExtractSource(const BookImage& image, const std::string& broken) {
  if (!broken.empty())
    return Refuse(options_.inputs.front(), "no source is written for a book image that is not sound");
  const WrittenSource written = WriteSource(image, options_.inputs.front());
  if (!written.ok) return Refuse(options_.inputs.front(), written.difference);
  if (!written.difference.empty()) err_ << options_.inputs.front() << ": warning: " << written.difference << "\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(written.text.data()),
                                       written.text.size());
  const std::string fault = WriteOutput(options_.output, bytes, kImageMode);
  if (!fault.empty()) return Refuse(options_.output, fault);
  return 0;
}

// A copy of the reader with the image in its book area, or nothing when it is refused.
std::optional<std::vector<uint8_t>> Command::BoundReader(const BookImage& image, const std::string& input) {
  if (HoldsBookAreaMarker(image.Bytes())) {
    Refuse(input,
           "the book holds the reader's book area marker, so the bound reader could not be bound again");
    return std::nullopt;
  }
  const std::string reader_path = options_.reader.empty() ? DefaultReader(environment_) : options_.reader;
  if (reader_path.empty()) {
    err_ << "quire-bind: no reader to copy: no quire beside quire-bind or on PATH (name one with --reader)\n";
    return std::nullopt;
  }
  if (IsSameFile(options_.output, reader_path)) {
    Refuse(options_.output, "would overwrite the reader it copies from");
    return std::nullopt;
  }
  const FileBytes reader = ReadReader(reader_path);
  if (!reader.ok) {
    Refuse(reader_path, reader.error);
    return std::nullopt;
  }
  const AreaSearch area = FindBookArea(reader.bytes);
  if (!area.ok) {
    Refuse(reader_path, area.error);
    return std::nullopt;
  }
  return WithImage(reader.bytes, area.image_offset, image.Bytes());
}

// The bound reader written to the output, or with --view run at once.
int Command::Deliver(const BookImage& image, const std::string& input) {
  const std::optional<std::vector<uint8_t>> bound = BoundReader(image, input);
  if (!bound) return 1;
  if (options_.view) return ViewBook(*bound, environment_.temporary_folder, err_);
  const std::string fault = WriteOutput(options_.output, *bound, kReaderMode);
  if (!fault.empty()) return Refuse(options_.output, fault);
  return 0;
}

int Command::Refuse(const std::string& file, const std::string& reason) {
  err_ << file << ": " << reason << "\n";
  return 1;
}

}  // namespace

std::string DefaultReader(const BindEnvironment& environment) {
  if (!environment.self_executable.empty()) {
    const std::string beside = DirectoryOf(environment.self_executable) + "/quire";
    if (IsExecutableFile(beside)) return beside;
  }
  std::string_view rest = environment.path_variable;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    const std::string candidate = (directory.empty() ? "." : directory) + "/quire";
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

namespace {

// What the binder writes for the user goes out a line at a time with its control bytes shown,
// never sent: a file name or a value from the command line may hold any byte, and a terminal
// would act on an escape sequence among them.
class ShownLines : public std::streambuf {
 public:
  explicit ShownLines(std::ostream& to) : to_(to) {}
  ~ShownLines() override { sync(); }
  ShownLines(const ShownLines&) = delete;
  ShownLines& operator=(const ShownLines&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (c == '\n') sync();
    return c;
  }
  int sync() override {
    to_ << WithControlsShown(line_);
    to_.flush();
    line_.clear();
    return 0;
  }

 private:
  std::ostream& to_;
  std::string line_;
};

// Where every source's kind is known without reading it, a section level for no Markdown file is
// a wrong command line; otherwise the binding finds it out once the sources are read.
bool SectionLevelForNoMarkdown(const BindOptions& options) {
  for (const std::string& input : options.inputs) {
    const SourceFormat format = options.format == SourceFormat::kAuto ? FormatOfName(input) : options.format;
    if (format == SourceFormat::kAuto || format == SourceFormat::kMarkdown) return false;
  }
  return true;
}

int RunCommandLine(const std::vector<std::string>& args, const BindEnvironment& environment,
                   std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << HelpText();
    return 2;
  }
  std::string error;
  std::optional<BindOptions> options = ParseCommandLine(args, error);
  if (!options) {
    err << "quire-bind: " << error << " (see quire-bind --help)\n";
    return 2;
  }
  // "-" is standard output, as it is to every command that writes a file.
  if (options->output == "-") options->output = "/dev/stdout";
  if (options->help) {
    out << HelpText();
    return 0;
  }
  if (options->version) {
    out << "quire-bind " << kVersion << "\n";
    return 0;
  }
  HeaderOverrides overrides;
  for (const std::string& setting : options->settings) {
    if (!overrides.Add(setting, error)) {
      err << "quire-bind: " << error << " (see quire-bind --help)\n";
      return 2;
    }
  }
  if (overrides.section_level() != 0 && SectionLevelForNoMarkdown(*options)) {
    err << "quire-bind: --set section-level is for Markdown alone (see quire-bind --help)\n";
    return 2;
  }
  return Command(environment, overrides, out, err).Run(*options);
}

}  // namespace

int RunBindCommand(const std::vector<std::string>& args, const BindEnvironment& environment,
                   std::ostream& out, std::ostream& err) {
  ShownLines shown_out(out);
  ShownLines shown_err(err);
  std::ostream safe_out(&shown_out);
  std::ostream safe_err(&shown_err);
  return RunCommandLine(args, environment, safe_out, safe_err);
}

}  // namespace quire
