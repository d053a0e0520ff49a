/*
 * Turns the arguments into BindOptions, or into one message saying what is wrong with them. An
 * OptionParser walks the arguments once from left to right, handing each to AddInput as a source
 * or to Option, and stops at the first that fails. The cursor i_ is shared: Value moves it on when
 * an option's value is the next argument. Which options go together is checked by Incomplete after
 * the walk, so --view may stand before or after its SOURCE.
 */
#include "bind/command_line.h"

namespace quire {
namespace {

// Nothing ties this text to the parser: a new option goes into Option and here, and a new format
// name also into the message in Format.
constexpr std::string_view kHelp =
    "Usage: quire-bind [--from FORMAT] SOURCE... -o OUTPUT [--set NAME=VALUE]...\n"
    "                  [--strict] [--reader READER]\n"
    "       quire-bind --view [--from FORMAT] SOURCE... [--set NAME=VALUE]...\n"
    "                  [--strict] [--reader READER]\n"
    "       quire-bind --image IMAGE -o OUTPUT [--reader READER]\n"
    "       quire-bind --extract READER [--source] -o FILE\n"
    "\n"
    "Writes a book into a copy of the Quire reader, or reads the book out of one.\n"
    "\n"
    "  SOURCE             the book: a Quire book source, Markdown, a formatted man\n"
    "                     page or plain text; several make one book, a section for\n"
    "                     each file (or the files' own, when they fit the menu)\n"
    "  --from FORMAT      auto (the default: *.md is Markdown, *.quire a book source,\n"
    "                     else the content tells), quire, markdown, man or text\n"
    "  --set NAME=VALUE   a header directive for the book, over the source's own:\n"
    "                     --set title=Notes, --set packed=yes, --set section-level=2\n"
    "  --strict           refuse a character that code page 437 lacks instead of\n"
    "                     showing the nearest one\n"
    "  --view             bind into a private temporary reader, read the book on this\n"
    "                     terminal, then remove the reader (in place of -o)\n"
    "  --image IMAGE      a raw book image of exactly 294994 bytes\n"
    "  --extract READER   write the raw book image that READER holds\n"
    "  --source           with --extract: write it as a book source instead\n"
    "  -o, --output FILE  the file to write; a bound reader gets mode 0755\n"
    "                     (a device or a FIFO is written into; - is standard output)\n"
    "  --reader READER    the reader to copy (default: the quire beside quire-bind,\n"
    "                     then quire on PATH); it is never changed\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n";

// What a command line without --help or --version lacks, or the empty string.
std::string Incomplete(const BindOptions& options) {
  // The first fault found is the one told, so the order of these checks decides the message:
  // --view with --extract and -o is told about --extract, not about -o.
  if (options.mode == BindMode::kNone) return "nothing to bind: give a SOURCE, --image IMAGE or --extract READER";
  if (options.view && options.mode == BindMode::kExtract) return "--view goes with a SOURCE or --image";
  if (options.view && !options.output.empty()) return "--view writes no file: give it without -o";
  if (!options.view && options.output.empty()) return "no output file given (-o OUTPUT)";
  if (options.mode == BindMode::kExtract && !options.reader.empty()) return "--reader has no use with --extract";
  if (options.source && options.mode != BindMode::kExtract) return "--source goes with --extract";
  // format_given, not the format's value, is tested, so a --from that names the default is refused
  // with --image too.
  if ((options.format_given || !options.settings.empty() || options.strict) && options.mode != BindMode::kSource) {
    return "--from, --set and --strict go with a SOURCE";
  }
  return "";
}

class OptionParser {
 public:
  explicit OptionParser(const std::vector<std::string>& args) : args_(args) {}

  std::optional<BindOptions> Parse(std::string& error);

 private:
  bool Option(const std::string& arg, std::string& error);
  bool Value(const std::string& arg, std::string_view name, std::string& value, std::string& error);
  bool AddInput(BindMode mode, const std::string& input, std::string& error);
  bool Format(const std::string& name, std::string& error);

  // A reference, not a copy: the vector must outlive the parser.
  const std::vector<std::string>& args_;
  size_t i_ = 0;
  BindOptions options_;
};

std::optional<BindOptions> OptionParser::Parse(std::string& error) {
  bool only_files = false;
  for (i_ = 0; i_ < args_.size(); ++i_) {
    const std::string& arg = args_[i_];
    bool ok = true;
    // A lone "-" and an empty argument count as sources, and after "--" so does anything else,
    // such as a file named "-x.md".
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      ok = AddInput(BindMode::kSource, arg, error);
    } else if (arg == "--") {
      only_files = true;
    } else {
      ok = Option(arg, error);
    }
    if (!ok) return std::nullopt;
  }
  // Help and version need no source or output, so they return before Incomplete. They are looked
  // at only after the loop, so "--help --bogus" still fails on the unknown option.
  if (options_.help || options_.version) return options_;
  error = Incomplete(options_);
  if (!error.empty()) return std::nullopt;
  return options_;
}

bool OptionParser::Option(const std::string& arg, std::string& error) {
  std::string value;
  // The assignment is also the result: it sets the flag and returns true for an option taken.
  if (arg == "-h" || arg == "--help") return options_.help = true;
  if (arg == "--version") return options_.version = true;
  if (arg == "--source") return options_.source = true;
  if (arg == "--strict") return options_.strict = true;
  if (arg == "--view") return options_.view = true;
  if (Value(arg, "--image", value, error)) return AddInput(BindMode::kImage, value, error);
  if (Value(arg, "--extract", value, error)) return AddInput(BindMode::kExtract, value, error);
  // The comma stores the value and then yields true. A repeated --reader, --from or -o replaces
  // the earlier one, while --set values add up in the order given.
  if (Value(arg, "--reader", value, error)) return options_.reader = value, true;
  if (Value(arg, "--from", value, error)) return Format(value, error);
  if (Value(arg, "--set", value, error)) return options_.settings.push_back(value), true;
  if (Value(arg, "-o", value, error) || Value(arg, "--output", value, error)) return options_.output = value, true;
  // An error already set comes from Value, which knew the option but found no value for it; no
  // later name matches the same argument, so control ends here and that message must stand. This
  // needs `error` to be empty when the parse starts.
  if (error.empty()) error = "unknown option " + arg;
  return false;
}

// Whether `arg` is the option `name`, as "name VALUE" or "--name=VALUE"; a missing value sets
// `error`.
bool OptionParser::Value(const std::string& arg, std::string_view name, std::string& value,
                         std::string& error) {
  if (arg == name) {
    // The next argument is taken whatever it starts with, which is what lets "-o -" through.
    if (i_ + 1 >= args_.size() || args_[i_ + 1].empty()) {
      error = std::string(name) + (name == "--from"  ? " needs a format"
                                   : name == "--set" ? " needs NAME=VALUE"
                                                     : " needs a file name");
      return false;
    }
    // Moves the cursor onto the value, so that the loop in Parse steps past it instead of reading
    // it as a source.
    value = args_[++i_];
    return true;
  }
  // For "--from=man" the name has 6 characters, arg[6] is '=' and the value starts at 7. The test
  // for '=' keeps "--settings=x" from passing as --set, and a short name such as -o has no "="
  // form.
  if (name.starts_with("--") && arg.size() > name.size() + 1 && arg.starts_with(name) &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// Sources come one or more; an image or a reader to extract from alone.
bool OptionParser::AddInput(BindMode mode, const std::string& input, std::string& error) {
  // The first input sets the mode, and after it only a source following a source passes: "a.md
  // b.md" is taken, while "a.md --image x" and two --image options are refused.
  if (options_.mode != BindMode::kNone && (mode != BindMode::kSource || options_.mode != BindMode::kSource)) {
    error = "give SOURCE..., --image IMAGE or --extract READER, only one of them";
    return false;
  }
  options_.mode = mode;
  options_.inputs.push_back(input);
  return true;
}

bool OptionParser::Format(const std::string& name, std::string& error) {
  const std::optional<SourceFormat> format = FormatNamed(name);
  if (!format) {
    error = "--from takes auto, quire, markdown, man or text, not '" + name + "'";
    return false;
  }
  options_.format = *format;
  options_.format_given = true;
  return true;
}

}  // namespace

std::optional<BindOptions> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  // The parser lasts until the end of this statement, well within the life of `args`. `error` has
  // a meaning only when no options come back.
  return OptionParser(args).Parse(error);
}

std::string_view HelpText() { return kHelp; }

}  // namespace quire
