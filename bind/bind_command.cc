#include "bind/bind_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <streambuf>
#include <string_view>

#include "bind/book_compiler.h"
#include "bind/file_io.h"
#include "bind/output_file.h"
#include "bind/reader_file.h"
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

constexpr std::string_view kHelp =
    "Usage: quire-bind [--from FORMAT] SOURCE -o OUTPUT [--set NAME=VALUE]... [--reader READER]\n"
    "       quire-bind --image IMAGE -o OUTPUT [--reader READER]\n"
    "       quire-bind --extract READER [--source] -o FILE\n"
    "\n"
    "Writes a book into a copy of the Quire reader, or reads the book out of one.\n"
    "\n"
    "  SOURCE             the book: in the Quire book source format, or in the\n"
    "                     FORMAT that --from names (a SOURCE named *.md is Markdown)\n"
    "  --from FORMAT      quire, markdown, man (a formatted man page) or text\n"
    "  --set NAME=VALUE   a header directive for the book, over the source's own:\n"
    "                     --set title=Notes, --set packed=yes, --set section-level=2\n"
    "  --image IMAGE      a raw book image of exactly 294994 bytes\n"
    "  --extract READER   write the raw book image that READER holds\n"
    "  --source           with --extract: write it as a book source instead\n"
    "  -o, --output FILE  the file to write; a bound reader gets mode 0755\n"
    "                     (a device or a FIFO is written into; - is standard output)\n"
    "  --reader READER    the reader to copy (default: the quire beside quire-bind,\n"
    "                     then quire on PATH); it is never changed\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n";

enum class Mode { kNone, kSource, kImage, kExtract };

struct Options {
  Mode mode = Mode::kNone;
  std::string input;
  std::string output;
  std::string reader;
  std::optional<SourceFormat> format;
  std::vector<std::string> settings;  // of --set, in order
  bool source = false;                // --extract writes a book source
  bool help = false;
  bool version = false;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What a command line without --help or --version lacks, or the empty string.
std::string Incomplete(const Options& options) {
  if (options.mode == Mode::kNone) return "nothing to bind: give a SOURCE, --image IMAGE or --extract READER";
  if (options.output.empty()) return "no output file given (-o OUTPUT)";
  if (options.mode == Mode::kExtract && !options.reader.empty()) return "--reader has no use with --extract";
  if (options.source && options.mode != Mode::kExtract) return "--source goes with --extract";
  if ((options.format || !options.settings.empty()) && options.mode != Mode::kSource) {
    return "--from and --set go with a SOURCE";
  }
  return "";
}

FileBytes ReadReader(const std::string& path) {
  FileBytes reader = ReadFileBytes(path, kMostReaderBytes);
  if (reader.too_large) reader.error = TooLarge("a Quire reader", kMostReaderBytes);
  return reader;
}

class OptionParser {
 public:
  explicit OptionParser(const std::vector<std::string>& args) : args_(args) {}

  // The options, or nothing with `error` set.
  std::optional<Options> Parse(std::string& error);

 private:
  bool Value(const std::string& arg, std::string_view name, std::string& value, std::string& error);
  bool SetInput(Mode mode, const std::string& input, std::string& error);

  const std::vector<std::string>& args_;
  size_t i_ = 0;
  Options options_;
};

std::optional<Options> OptionParser::Parse(std::string& error) {
  bool only_files = false;
  for (i_ = 0; i_ < args_.size(); ++i_) {
    const std::string& arg = args_[i_];
    std::string value;
    bool ok = true;
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      ok = SetInput(Mode::kSource, arg, error);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-h" || arg == "--help") {
      options_.help = true;
    } else if (arg == "--version") {
      options_.version = true;
    } else if (Value(arg, "--image", value, error)) {
      ok = SetInput(Mode::kImage, value, error);
    } else if (Value(arg, "--extract", value, error)) {
      ok = SetInput(Mode::kExtract, value, error);
    } else if (Value(arg, "--reader", value, error)) {
      options_.reader = value;
    } else if (arg == "--source") {
      options_.source = true;
    } else if (Value(arg, "--from", value, error)) {
      options_.format = FormatNamed(value);
      if (!options_.format) error = "--from takes quire, markdown, man or text, not '" + value + "'";
      ok = options_.format.has_value();
    } else if (Value(arg, "--set", value, error)) {
      options_.settings.push_back(value);
    } else if (Value(arg, "-o", value, error) || Value(arg, "--output", value, error)) {
      options_.output = value;
    } else {
      if (error.empty()) error = "unknown option " + arg;
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (options_.help || options_.version) return options_;
  error = Incomplete(options_);
  if (!error.empty()) return std::nullopt;
  return options_;
}

// Whether `arg` is the option `name`, as "name VALUE" or "--name=VALUE"; a missing value sets
// `error`.
bool OptionParser::Value(const std::string& arg, std::string_view name, std::string& value,
                         std::string& error) {
  if (arg == name) {
    if (i_ + 1 >= args_.size() || args_[i_ + 1].empty()) {
      error = std::string(name) + (name == "--from"  ? " needs a format"
                                   : name == "--set" ? " needs NAME=VALUE"
                                                     : " needs a file name");
      return false;
    }
    value = args_[++i_];
    return true;
  }
  if (name.starts_with("--") && arg.size() > name.size() + 1 && arg.starts_with(name) &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool OptionParser::SetInput(Mode mode, const std::string& input, std::string& error) {
  if (options_.mode != Mode::kNone) {
    error = "give only one of SOURCE, --image IMAGE and --extract READER";
    return false;
  }
  options_.mode = mode;
  options_.input = input;
  return true;
}

class Command {
 public:
  Command(const BindEnvironment& environment, const HeaderOverrides& overrides, std::ostream& out,
          std::ostream& err)
      : environment_(environment), overrides_(overrides), out_(out), err_(err) {}

  int Run(const Options& options);

 private:
  int BindSource();
  int BindImage();
  int Extract();
  int ExtractSource(const BookImage& image, const std::string& broken);
  int IntoReader(const BookImage& image);
  void ReportWarnings(const WarningList& warnings, const std::optional<Diagnostic>& fault);
  int Refuse(const std::string& file, const std::string& reason);
  void ReportFigures(const BookFigures& figures);

  const BindEnvironment& environment_;
  const HeaderOverrides& overrides_;
  std::ostream& out_;
  std::ostream& err_;
  Options options_;
};

int Command::Run(const Options& options) {
  options_ = options;
  if (IsSameFile(options_.output, options_.input)) {
    return Refuse(options_.output, "would overwrite its own input " + options_.input);
  }
  if (options_.mode == Mode::kSource) return BindSource();
  if (options_.mode == Mode::kImage) return BindImage();
  return Extract();
}

int Command::BindSource() {
  const SourceFormat format = options_.format.value_or(FormatOfFile(options_.input));
  const FileBytes source = ReadFileBytes(options_.input, kMostSourceBytes);
  if (source.too_large) return Refuse(options_.input, TooLarge(FormatWhat(format), kMostSourceBytes));
  if (!source.ok) return Refuse(options_.input, source.error);
  const std::string_view text(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
  ReadingOptions reading;
  reading.section_level = overrides_.section_level();
  if (format != SourceFormat::kQuire) reading.fallback_title = TitleFromFileName(options_.input);
  ParseResult parsed = ReadSource(text, format, reading);
  CompileResult compiled;
  std::optional<Diagnostic> fault;
  if (!parsed.ok) {
    fault = parsed.error;
  } else {
    overrides_.ApplyTo(parsed.book.settings);
    compiled = CompileBook(parsed.book);
    if (!compiled.ok) fault = compiled.error;
  }
  ReportWarnings(parsed.warnings, fault);
  if (fault) {
    err_ << FormatDiagnostic(options_.input, *fault) << "\n";
    return 1;
  }
  const int status = IntoReader(compiled.image);
  if (status == 0) ReportFigures(compiled.figures);
  return status;
}

// The figures go with the help and the version, unless the book itself went to standard output.
void Command::ReportFigures(const BookFigures& figures) {
  std::ostream& to = IsSameFile(options_.output, "/dev/stdout") ? err_ : out_;
  to << options_.input << ": " << FormatFigures(figures) << "\n";
}

// The warnings that come before the first fault, as far as the reading of the source got: the
// first few of them (a book with a fault in every line would otherwise bury the fault under as
// many warnings), then how many more there were. A fault about the whole book (line 0) comes after
// every line.
void Command::ReportWarnings(const WarningList& warnings, const std::optional<Diagnostic>& fault) {
  const size_t before_fault = warnings.CountBefore(fault);
  size_t shown = 0;
  for (const Diagnostic& warning : warnings) {
    if (shown == before_fault) break;
    err_ << FormatDiagnostic(options_.input, {warning.line, warning.column, "warning: " + warning.message})
         << "\n";
    ++shown;
  }
  const size_t left_out = before_fault - shown;
  if (left_out > 0) {
    err_ << options_.input << ": ... and " << left_out << " more warning" << (left_out == 1 ? "" : "s")
         << "\n";
  }
}

int Command::BindImage() {
  const FileBytes file = ReadFileBytes(options_.input, kImageSize);
  if (!file.ok && !file.too_large) return Refuse(options_.input, file.error);
  const std::string not_an_image = NotAnImage(file);
  if (!not_an_image.empty()) return Refuse(options_.input, not_an_image);
  const BookImage image(file.bytes);
  const std::string fault = CheckImage(image);
  if (!fault.empty()) return Refuse(options_.input, "not a sound book image: " + fault);
  return IntoReader(image);
}

int Command::Extract() {
  const FileBytes reader = ReadReader(options_.input);
  if (!reader.ok) return Refuse(options_.input, reader.error);
  const AreaSearch area = FindBookArea(reader.bytes);
  if (!area.ok) return Refuse(options_.input, area.error);
  const std::span<const uint8_t> image(reader.bytes.data() + area.image_offset, kImageSize);
  // Written all the same: a broken image is worth looking at, and binding refuses it anyway.
  const std::string broken = CheckImage(BookImage(image));
  if (!broken.empty()) err_ << options_.input << ": warning: its book image is not sound: " << broken << "\n";
  if (options_.source) return ExtractSource(BookImage(image), broken);
  const std::string fault = WriteOutput(options_.output, image, kImageMode);
  if (!fault.empty()) return Refuse(options_.output, fault);
  return 0;
}

// A source is written only for a sound image, and only when binding it gives the same book;
// where that is not the same bytes, the warning says so.
int Command::ExtractSource(const BookImage& image, const std::string& broken) {
  if (!broken.empty())
    return Refuse(options_.input, "no source is written for a book image that is not sound");
  const WrittenSource written = WriteSource(image, options_.input);
  if (!written.ok) return Refuse(options_.input, written.difference);
  if (!written.difference.empty()) err_ << options_.input << ": warning: " << written.difference << "\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(written.text.data()),
                                       written.text.size());
  const std::string fault = WriteOutput(options_.output, bytes, kImageMode);
  if (!fault.empty()) return Refuse(options_.output, fault);
  return 0;
}

int Command::IntoReader(const BookImage& image) {
  if (HoldsBookAreaMarker(image.Bytes())) {
    return Refuse(options_.input,
                  "the book holds the reader's book area marker, so the bound reader "
                  "could not be bound again");
  }
  const std::string reader_path = options_.reader.empty() ? DefaultReader(environment_) : options_.reader;
  if (reader_path.empty()) {
    err_ << "quire-bind: no reader to copy: no quire beside quire-bind or on PATH (name one with --reader)\n";
    return 1;
  }
  if (IsSameFile(options_.output, reader_path)) {
    return Refuse(options_.output, "would overwrite the reader it copies from");
  }
  const FileBytes reader = ReadReader(reader_path);
  if (!reader.ok) return Refuse(reader_path, reader.error);
  const AreaSearch area = FindBookArea(reader.bytes);
  if (!area.ok) return Refuse(reader_path, area.error);
  const std::vector<uint8_t> bound = WithImage(reader.bytes, area.image_offset, image.Bytes());
  const std::string fault = WriteOutput(options_.output, bound, kReaderMode);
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

int RunCommandLine(const std::vector<std::string>& args, const BindEnvironment& environment,
                   std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kHelp;
    return 2;
  }
  std::string error;
  std::optional<Options> options = OptionParser(args).Parse(error);
  if (!options) {
    err << "quire-bind: " << error << " (see quire-bind --help)\n";
    return 2;
  }
  // "-" is standard output, as it is to every command that writes a file.
  if (options->output == "-") options->output = "/dev/stdout";
  if (options->help) {
    out << kHelp;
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
  const SourceFormat format = options->format.value_or(FormatOfFile(options->input));
  if (overrides.section_level() != 0 && format != SourceFormat::kMarkdown) {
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
