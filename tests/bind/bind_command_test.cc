/*
 * Binds book sources and ready images into copies of a fake reader by running the command, then
 * checks the exit status, both output streams and the files left in the test directory. A bound
 * reader is the template with the image laid in after its marker, so results are compared byte for
 * byte or by cutting the image out again. Status 0 means done, 1 an input or file refused, 2 a
 * wrong command line. Refusals run as tables of cases, most of them with % standing for the test
 * directory in arguments and messages.
 */
#include "bind/bind_command.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bind/book_compiler.h"
#include "bind/source_parser.h"
#include "book/book_area_layout.h"
#include "book/book_image.h"
#include "tests/bind/bind_rig.h"
#include "version.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

// Two text lines in two sections: the @ directives are not counted as lines, which the test of the
// figures relies on.
const std::string kSource =
    "@title Small Book\n"
    "@packed yes\n"
    "@section One\n"
    "The first line of the book.\n"
    "@section Two\n"
    "The {b}second{/b} line.\n";

TEST_F(BindCommandTest, BindsASourceIntoACopyOfTheReader) {
  const std::string source = Write("book.quire", Text(kSource));
  const std::string output = Path("book");
  ASSERT_EQ(Run({source, "--reader", reader_, "-o", output}), 0) << err_;
  EXPECT_EQ(err_, "");

  // The expected image comes from the parser and compiler called directly, so the check is about
  // where the command puts it: right after the marker, with the template's code before and after
  // it unchanged.
  const ParseResult parsed = ParseBookSource(kSource);
  const CompileResult compiled = CompileBook(parsed.book);
  ASSERT_TRUE(compiled.ok);
  const auto image = compiled.image.Bytes();
  const Bytes expected = Concat({CodeBefore(), Marker(), Bytes(image.begin(), image.end()), CodeAfter()});
  EXPECT_EQ(Read(output), expected);

  struct stat st {};
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  // The output is executable although the template is 0644. The mask drops the file type and keeps
  // the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The template keeps its bytes and its mode.
  EXPECT_EQ(Read(reader_), reader_bytes_);
  ASSERT_EQ(::stat(reader_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"book", "book.quire", "reader"}));
}

TEST_F(BindCommandTest, ABindEndsInOneLineOfFigures) {
  const std::string source = Write("book.quire", Text(kSource));
  ASSERT_EQ(Run({source, "--reader", reader_, "-o", Path("book")}), 0) << err_;
  const CompileResult compiled = CompileBook(ParseBookSource(kSource).book);
  EXPECT_EQ(out_, source + ": " + FormatFigures(compiled.figures) + "\n");
  // rfind with position 0 can match only at the very start, which makes this a check of the
  // prefix.
  EXPECT_EQ(out_.rfind(source + ": 2 lines, 2 sections; chunks of ", 0), 0u) << out_;
  EXPECT_EQ(err_, "");
}

// Goes round in a loop: bind, extract, bind again. The second bind also covers the = spelling of
// the options and --output for -o.
TEST_F(BindCommandTest, ExtractGivesBackTheBoundImage) {
  const Bytes image = SmallImage("An image bound as it is.");
  const std::string image_file = Write("book.img", image);
  ASSERT_EQ(Run({"--image", image_file, "--reader", reader_, "-o", Path("bound")}), 0) << err_;
  ASSERT_EQ(Run({"--extract", Path("bound"), "-o", Path("back.img")}), 0) << err_;
  EXPECT_EQ(Read(Path("back.img")), image);
  // Binding the extracted image again gives the same reader.
  ASSERT_EQ(Run({"--image=" + Path("back.img"), "--reader=" + reader_, "--output=" + Path("again")}), 0)
      << err_;
  EXPECT_EQ(Read(Path("again")), Read(Path("bound")));
}

TEST_F(BindCommandTest, ExtractWarnsOfAnImageThatIsNotSoundAndWritesIt) {
  // The fake reader's book area is all zeros, hence a line count of 0. Extraction still ends in
  // status 0 with the bytes written, while binding the same zeros is refused among the cases
  // below.
  ASSERT_EQ(Run({"--extract", reader_, "-o", Path("zeros.img")}), 0);
  EXPECT_EQ(err_,
            reader_ + ": warning: its book image is not sound: the line count is 0, outside 1 to 16800\n");
  EXPECT_EQ(Read(Path("zeros.img")), Bytes(kImageSize, 0));
}

TEST_F(BindCommandTest, ReplacesAnExistingOutputWhole) {
  const std::string output = Write("book", Text("an older book"));
  ASSERT_EQ(Run({"--image", Write("book.img", SmallImage("new")), "--reader", reader_, "-o", output}), 0)
      << err_;
  EXPECT_EQ(ImageIn(Read(output)), SmallImage("new"));
}

TEST_F(BindCommandTest, ABoundReaderCanBeBoundAgain) {
  ASSERT_EQ(Run({"--image", Write("one.img", SmallImage("one")), "--reader", reader_, "-o", Path("one")}), 0);
  // The first output serves as the template: it still holds the marker once, so the new image goes
  // over the one bound before.
  ASSERT_EQ(Run({"--image", Write("two.img", SmallImage("two")), "--reader", Path("one"), "-o", Path("two")}),
            0)
      << err_;
  EXPECT_EQ(ImageIn(Read(Path("two"))), SmallImage("two"));
}

struct Refusal {
  const char* name;
  // Files to make in the test directory before the run ("@reader" stands for the fake reader's
  // bytes, "@image" for a sound image).
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;  // "%" stands for the test directory
  std::string error;              // "%" likewise
};

// Without a printer GoogleTest dumps an object's raw bytes, and here those hold pointers that can
// change from run to run.
void PrintTo(const Refusal& k, std::ostream* os) { *os << ::testing::PrintToString(std::string(k.name)); }

// Turns an entry of a case's file list into bytes. Only a string equal to one of the @ words is
// special; any other is written as it stands.
Bytes Content(const std::string& what, const Bytes& reader) {
  if (what == "@reader") return reader;
  if (what == "@image") return SmallImage("sound");
  // Two complete book areas, so that the number of markers and not a short area causes the
  // refusal.
  if (what == "@twice") return Concat({Marker(), Bytes(kImageSize, 0), Marker(), Bytes(kImageSize, 0)});
  // The marker is there, but only 100 of the kImageSize bytes that have to follow it.
  if (what == "@short") return Concat({Marker(), Bytes(100, 0)});
  if (what == "@zeros") return Bytes(kImageSize, 0);
  if (what == "@marked") {
    Bytes image = SmallImage("x");
    // A sound image gets the marker 100 bytes past its header. A reader bound with it would hold
    // the marker twice, and a reader with two is refused as a template, so the binder turns the
    // book away.
    std::copy(kBookAreaMarker.begin(), kBookAreaMarker.end(), image.begin() + kHeaderSize + 100);
    return image;
  }
  return Text(what);
}

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusalTest : public BindCommandTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, SaysWhyAndLeavesNoOutput) {
  const Refusal& r = GetParam();
  for (const auto& [name, what] : r.files) Write(name, Content(what, reader_bytes_));
  std::vector<std::string> args;
  for (const std::string& arg : r.args) args.push_back(Expand(arg, dir_));
  const std::vector<std::string> before = Files();

  EXPECT_EQ(Run(args), 1);
  EXPECT_EQ(err_, Expand(r.error, dir_) + "\n");
  EXPECT_EQ(Files(), before);  // no output, no temporary file
  // Matters most where the output names the reader itself: the refusal has to come before anything
  // is written.
  EXPECT_EQ(Read(reader_), reader_bytes_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        Refusal{"MissingSource",
                {},
                {"%/none.quire", "--reader", "%/reader", "-o", "%/out"},
                "%/none.quire: cannot read: No such file or directory"},
        Refusal{"SourceIsADirectory",
                {},
                {"%", "--reader", "%/reader", "-o", "%/out"},
                "%: cannot read: it is a directory"},
        Refusal{"MalformedSource",
                {{"b.quire", "@title T\nsome {q} text\n"}},
                {"%/b.quire", "--reader", "%/reader", "-o", "%/out"},
                "%/b.quire:2:6: read as a book source: unknown markup {q}"},
        Refusal{"ImageOfWrongSize",
                {{"x.img", "too short"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/out"},
                "%/x.img: not a book image: 9 bytes (a book image has exactly 294994)"},
        Refusal{"ImageBreakingAnInvariant",
                {{"x.img", "@zeros"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/out"},
                "%/x.img: not a sound book image: the line count is 0, outside 1 to 16800"},
        Refusal{"ImageHoldingTheMarker",
                {{"x.img", "@marked"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/out"},
                "%/x.img: the book holds the reader's book area marker, so the bound reader could not be "
                "bound again"},
        Refusal{"ReaderWithoutBookArea",
                {{"x.img", "@image"}, {"other", "just a program"}},
                {"--image", "%/x.img", "--reader", "%/other", "-o", "%/out"},
                "%/other: not a Quire reader (it holds no book area)"},
        Refusal{"ReaderWithTwoMarkers",
                {{"x.img", "@image"}, {"other", "@twice"}},
                {"--image", "%/x.img", "--reader", "%/other", "-o", "%/out"},
                "%/other: not a Quire reader: book area marker found 2 times (a reader holds it once)"},
        Refusal{"ReaderCutShort",
                {{"x.img", "@image"}, {"other", "@short"}},
                {"--image", "%/x.img", "--reader", "%/other", "-o", "%/out"},
                "%/other: not a Quire reader: its book area is cut short"},
        Refusal{"MissingReader",
                {{"x.img", "@image"}},
                {"--image", "%/x.img", "--reader", "%/nowhere", "-o", "%/out"},
                "%/nowhere: cannot read: No such file or directory"},
        Refusal{"OutputDirectoryMissing",
                {{"x.img", "@image"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/no/out"},
                "%/no/out: cannot create a file in %/no: No such file or directory"},
        Refusal{"OutputOverTheReader",
                {{"x.img", "@image"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/reader"},
                "%/reader: would overwrite the reader it copies from"},
        Refusal{"OutputOverTheInput",
                {{"x.img", "@image"}},
                {"--image", "%/x.img", "--reader", "%/reader", "-o", "%/x.img"},
                "%/x.img: would overwrite its own input %/x.img"},
        Refusal{"ExtractFromNonReader",
                {{"other", "just a program"}},
                {"--extract", "%/other", "-o", "%/out"},
                "%/other: not a Quire reader (it holds no book area)"},
        // An endless input is read no further than the most the input can be.
        Refusal{"EndlessSource",
                {},
                {"/dev/zero", "--reader", "%/reader", "-o", "%/out"},
                "/dev/zero: too large for a source (more than 8388608 bytes)"},
        Refusal{"EndlessImage",
                {},
                {"--image", "/dev/zero", "--reader", "%/reader", "-o", "%/out"},
                "/dev/zero: not a book image: more than 294994 bytes (a book image has exactly 294994)"},
        Refusal{"EndlessReader",
                {{"x.img", "@image"}},
                {"--image", "%/x.img", "--reader", "/dev/zero", "-o", "%/out"},
                "/dev/zero: too large for a Quire reader (more than 67108864 bytes)"},
        Refusal{"EndlessReaderToExtractFrom",
                {},
                {"--extract", "/dev/zero", "-o", "%/out"},
                "/dev/zero: too large for a Quire reader (more than 67108864 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether anything read a file while the watch was on, by the kernel's access events.
class ReadWatch {
 public:
  // IN_NONBLOCK lets SawARead return at once when no event is waiting; a blocking descriptor would
  // hang the test that expects none.
  explicit ReadWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // IN_ACCESS reports reads of the content, not an open or a stat, so the command may still look
    // up the size. A watch that failed to start would look like a file nobody read, hence the
    // check. It is an EXPECT because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_ACCESS), 0);
  }
  ~ReadWatch() { ::close(fd_); }
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;

  bool SawARead() const {
    char events[4096];
    // With nothing queued the read fails with EAGAIN and gives -1, so a positive count means at
    // least one access. Reading takes the events off the queue: a second call would answer only
    // for what came since.
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

struct Oversized {
  const char* name;
  off_t size;                     // of the sparse file "big"
  std::vector<std::string> args;  // "%" stands for the test directory
  std::string error;              // "%" likewise
};

void PrintTo(const Oversized& k, std::ostream* os) { *os << k.name; }

class OversizedTest : public BindCommandTest, public ::testing::WithParamInterface<Oversized> {};

// A file larger than its kind can be is refused by its size, before a byte of it is read.
TEST_P(OversizedTest, IsRefusedByItsSizeUnread) {
  const Oversized& k = GetParam();
  Write("x.img", SmallImage("sound"));
  // The file is made empty and then stretched by truncate, so even 100 MB are only a hole that
  // reads as zeros and need no writing.
  const std::string big = Write("big", {});
  ASSERT_EQ(::truncate(big.c_str(), k.size), 0);
  std::vector<std::string> args;
  for (const std::string& arg : k.args) args.push_back(Expand(arg, dir_));
  // Has to be on before the run, since inotify reports only what happens after the watch is added.
  const ReadWatch watch(big);

  EXPECT_EQ(Run(args), 1);
  EXPECT_EQ(err_, Expand(k.error, dir_) + "\n");
  EXPECT_FALSE(watch.SawARead());
  EXPECT_FALSE(fs::exists(Path("out")));
}

// Sizes lie just past a bound or far beyond it: 8388609 is one byte over the 8388608 of a source,
// 300000 is 5006 over the 294994 of an image, and 100000000 is over the 67108864 of a reader. The
// case of the large reader also names x.img, the sound image written before the run, so that
// nothing but the reader is at fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, OversizedTest,
    ::testing::Values(
        Oversized{"ImageABitLarge", 300000, {"--image", "%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: not a book image: 300000 bytes (a book image has exactly 294994)"},
        Oversized{"ImageFarTooLarge", 100000000, {"--image", "%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: not a book image: 100000000 bytes (a book image has exactly 294994)"},
        Oversized{"Source", 8388609, {"%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: too large for a source (more than 8388608 bytes)"},
        Oversized{"MarkdownOf100MB", 100000000,
                  {"--from", "markdown", "%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: too large for a Markdown file (more than 8388608 bytes)"},
        Oversized{"ManPage", 8388609, {"--from", "man", "%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: too large for a man page (more than 8388608 bytes)"},
        Oversized{"Text", 8388609, {"--from", "text", "%/big", "--reader", "%/reader", "-o", "%/out"},
                  "%/big: too large for a text (more than 8388608 bytes)"},
        Oversized{"Reader", 100000000, {"--image", "%/x.img", "--reader", "%/big", "-o", "%/out"},
                  "%/big: too large for a Quire reader (more than 67108864 bytes)"},
        Oversized{"ReaderToExtractFrom", 100000000, {"--extract", "%/big", "-o", "%/out"},
                  "%/big: too large for a Quire reader (more than 67108864 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest source still read: one byte under the bound, refused for what it holds instead.
TEST_F(BindCommandTest, ASourceAtTheBoundIsRead) {
  // 8388608 bytes are not more than the bound, so the file gets through to the parser; the table
  // above has a source refused at 8388609.
  const std::string source = Write("b.quire", Bytes(8388608, '\n'));
  EXPECT_EQ(Run({source, "--reader", reader_, "-o", Path("out")}), 1);
  EXPECT_EQ(err_, source + ": read as a book source: the book has no text lines\n");
}

TEST_F(BindCommandTest, AFailedBindLeavesAnExistingOutputAlone) {
  const std::string output = Write("book", Text("the book as it was"));
  // The unknown markup makes the run fail while an older output is already in its place.
  const std::string source = Write("b.quire", Text("bad {q}\n"));
  EXPECT_EQ(Run({source, "--reader", reader_, "-o", output}), 1);
  EXPECT_EQ(Read(output), Text("the book as it was"));
}

TEST_F(BindCommandTest, AnOutputThatIsADirectoryIsRefusedCleanly) {
  fs::create_directory(Path("out"));
  const std::string image = Write("x.img", SmallImage("sound"));
  EXPECT_EQ(Run({"--image", image, "--reader", reader_, "-o", Path("out")}), 1);
  EXPECT_EQ(err_, Path("out") + ": is a directory\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"out", "reader", "x.img"}));
}

TEST_F(BindCommandTest, WarningsDoNotStopTheBinding) {
  const std::string source = Write("b.quire", Text("[X PROG]no colon\n"));
  // A warning alone keeps status 0, and it carries its line and column in the same form as a
  // fault.
  EXPECT_EQ(Run({source, "--reader", reader_, "-o", Path("out")}), 0);
  EXPECT_EQ(
      err_,
      source +
          ":1:1: warning: program marker has no ':' before the program name: the reader cannot run it\n");
}

// The lines of what the binder wrote to standard error.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline takes the newline off and yields nothing after the last one, so text ending in a
  // newline gives no empty string at the end, which the counts below rely on.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A source that opens with a run of overlong lines, what may follow them, and how standard error
// has to end.
struct Warned {
  const char* name;
  int warned_lines;   // lines of 300 characters, each warned of, one after the other
  std::string after;  // what follows them
  int status;
  std::string more;  // the line that says how many warnings are left out
  std::string last;  // the last line written
};

void PrintTo(const Warned& k, std::ostream* os) { *os << k.name; }

class WarningCapTest : public BindCommandTest, public ::testing::WithParamInterface<Warned> {};

// Twenty warnings at most, each with its line and column, then how many more there were; the
// first fault, if any, ends it, and nothing after it is reported.
TEST_P(WarningCapTest, ShowsTheFirstTwentyAndStopsAtTheFault) {
  const Warned& k = GetParam();
  std::string source;
  // Each line is 301 bytes with its newline and longer than 255 characters, so each one earns a
  // warning of its own.
  for (int i = 0; i < k.warned_lines; ++i) source += std::string(300, 'w') + "\n";
  const std::string file = Write("b.quire", Text(source + k.after));

  EXPECT_EQ(Run({file, "--reader", reader_, "-o", Path("out")}), k.status);
  const std::vector<std::string> lines = Lines(err_);
  // Twenty warnings and the line that counts the rest make 21; a failed run adds the fault as the
  // 22nd.
  ASSERT_EQ(lines.size(), k.status == 0 ? 21u : 22u) << err_;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i)],
              file + ":" + std::to_string(i + 1) +
                  ":1: warning: line is 300 characters long: the find, the printer and files see only its "
                  "first 255");
  }
  EXPECT_EQ(lines[20], Expand(k.more, dir_));
  // When the book binds there is no fault line, so the last line is the one at index 20 again and
  // the case gives the same text twice.
  EXPECT_EQ(lines.back(), Expand(k.last, dir_));
}

// The warnings left out are the warned lines before the fault less the 20 shown: 856 - 20 = 836,
// 30 - 20 = 10, 21 - 20 = 1. In the first case 4 chunks take 4 x 214 = 856 lines, and the 144
// lines from 857 on are 144 x 301 = 43344 bytes. In the second the overlong line after the fault
// is not counted, or the figure would be 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, WarningCapTest,
    ::testing::Values(
        // 214 lines of 301 bytes fill a chunk, so line 857 is the first that does not fit; the
        // 143 lines after it go unreported.
        Warned{"TooLargeABook", 1000, "", 1, "%/b.quire: ... and 836 more warnings",
               "%/b.quire:857:1: the book's text does not fit into 4 chunks of 64512 bytes: from this line "
               "on, 43344 bytes find no room; packed, it would not fit either"},
        Warned{"FaultInALine", 30, "bad {q}\n" + std::string(300, 'w') + "\n", 1,
               "%/b.quire: ... and 10 more warnings",
               "%/b.quire:31:5: read as a book source: unknown markup {q}"},
        Warned{"ABookThatBinds", 21, "", 0, "%/b.quire: ... and 1 more warning",
               "%/b.quire: ... and 1 more warning"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Usage {
  const char* name;
  std::vector<std::string> args;
  // The middle of the message only: the test puts the program's name before it and the hint at
  // --help after it.
  std::string error;
};

void PrintTo(const Usage& k, std::ostream* os) { *os << k.name; }

class UsageTest : public BindCommandTest, public ::testing::WithParamInterface<Usage> {};

TEST_P(UsageTest, IsAWrongCommandLine) {
  // Status 2 sets a wrong command line apart from a failed bind, which gives 1. The names in the
  // cases belong to no files made here, so the message has to come before an attempt to open them.
  EXPECT_EQ(Run(GetParam().args), 2);
  EXPECT_EQ(err_, "quire-bind: " + GetParam().error + " (see quire-bind --help)\n");
}

// -o, --image and --from are also tried as the last argument, where no value is left to take. An
// unknown directive and a directive without a value share one form of message, while a known
// directive with a value out of range, 81 against 0 to 80, is told its range.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        Usage{"NoOutput", {"book.quire"}, "no output file given (-o OUTPUT)"},
        Usage{"NothingToBind", {"-o", "out"},
              "nothing to bind: give a SOURCE, --image IMAGE or --extract READER"},
        Usage{"SourceAndImage", {"a.quire", "--image", "x.img", "-o", "out"},
              "give SOURCE..., --image IMAGE or --extract READER, only one of them"},
        Usage{"TwoImages", {"--image", "x.img", "--image", "y.img", "-o", "out"},
              "give SOURCE..., --image IMAGE or --extract READER, only one of them"},
        Usage{"ViewWithAnOutput", {"--view", "a.md", "-o", "out"}, "--view writes no file: give it without -o"},
        Usage{"ViewOfAReader", {"--view", "--extract", "r"}, "--view goes with a SOURCE or --image"},
        Usage{"StrictWithAnImage", {"--strict", "--image", "x.img", "-o", "out"},
              "--from, --set and --strict go with a SOURCE"},
        Usage{"OutputWithoutName", {"a.quire", "-o"}, "-o needs a file name"},
        Usage{"ImageWithoutName", {"--image"}, "--image needs a file name"},
        Usage{"ReaderWithExtract", {"--extract", "r", "--reader", "q", "-o", "x"},
              "--reader has no use with --extract"},
        Usage{"UnknownOption", {"--frobnicate", "a.quire"}, "unknown option --frobnicate"},
        Usage{"UnknownFormat", {"--from", "rtf", "a.rtf", "-o", "x"},
              "--from takes auto, quire, markdown, man or text, not 'rtf'"},
        Usage{"FromWithoutFormat", {"a.md", "-o", "x", "--from"}, "--from needs a format"},
        Usage{"SourceWithoutExtract", {"--source", "a.md", "-o", "x"}, "--source goes with --extract"},
        Usage{"FromWithExtract", {"--extract", "r", "--from", "man", "-o", "x"},
              "--from, --set and --strict go with a SOURCE"},
        Usage{"SetOfAnUnknownDirective", {"a.md", "-o", "x", "--set", "colour=3"},
              "--set colour=3: give a header directive and its value, as --set title=Notes"},
        Usage{"SetWithoutValue", {"a.md", "-o", "x", "--set", "margin"},
              "--set margin: give a header directive and its value, as --set title=Notes"},
        Usage{"SetOfABadValue", {"a.md", "-o", "x", "--set", "margin=81"},
              "--set margin=81: @margin must be a number from 0 to 80, not '81'"},
        Usage{"SetOfAMarkdownDirectiveForQuire", {"a.quire", "-o", "x", "--set", "section-level=2"},
              "--set section-level is for Markdown alone"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindCommandTest, HelpGoesToStandardOutput) {
  for (const std::string help : {"--help", "-h"}) {
    EXPECT_EQ(Run({help}), 0) << help;
    EXPECT_NE(out_.find("quire-bind [--from FORMAT] SOURCE... -o OUTPUT"), std::string::npos) << help;
    EXPECT_EQ(err_, "") << help;
  }
}

TEST_F(BindCommandTest, VersionGoesToStandardOutputAndBindsNothing) {
  const std::string source = Write("book.quire", Text(kSource));
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_, std::string("quire-bind ") + kVersion + "\n");
  EXPECT_EQ(err_, "");
  // --version comes last, after a complete command for a bind, and still wins: the version is
  // printed and no output is made.
  EXPECT_EQ(Run({source, "--reader", reader_, "-o", Path("out"), "--version"}), 0);
  EXPECT_EQ(out_, std::string("quire-bind ") + kVersion + "\n");
  EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(BindCommandTest, ADashStartsNoOptionAfterDoubleDash) {
  const std::string source = Write("-book.quire", Text(kSource));
  ASSERT_EQ(Run({"--reader", reader_, "-o", Path("out"), "--", source}), 0) << err_;
}

TEST_F(BindCommandTest, DefaultReaderIsTheOneBesideTheBinder) {
  fs::create_directory(Path("bin"));
  fs::create_directory(Path("path"));
  const std::string beside = Write("bin/quire", reader_bytes_);
  const std::string on_path = Write("path/quire", reader_bytes_);
  ::chmod(beside.c_str(), 0755);
  ::chmod(on_path.c_str(), 0755);

  BindEnvironment environment;
  environment.self_executable = Path("bin/quire-bind");
  environment.path_variable = Path("nowhere") + ":" + Path("path");
  // The binder's own directory holds a quire, and that one wins over the quire on PATH.
  EXPECT_EQ(DefaultReader(environment), beside);
  // No quire lies in path/elsewhere, so the search goes on to PATH, past the directory nowhere,
  // which does not exist, to path.
  environment.self_executable = Path("path/elsewhere/quire-bind");
  EXPECT_EQ(DefaultReader(environment), on_path);
  ::chmod(on_path.c_str(), 0644);  // not executable: not a reader to copy
  // The only candidate left has lost its execute permission, so the answer is an empty string.
  EXPECT_EQ(DefaultReader(environment), "");
}

TEST_F(BindCommandTest, WithoutAnyReaderTheBinderSaysSo) {
  // Neither the binder's directory nor the one on PATH exists here, and --reader is not given. The
  // command line itself is right, so the status is 1 and not 2, and as no single file is at fault
  // the message starts with the program's name.
  environment_.self_executable = Path("bin/quire-bind");
  environment_.path_variable = Path("nowhere");
  const std::string image = Write("x.img", SmallImage("sound"));
  EXPECT_EQ(Run({"--image", image, "-o", Path("out")}), 1);
  EXPECT_EQ(
      err_,
      "quire-bind: no reader to copy: no quire beside quire-bind or on PATH (name one with --reader)\n");
}

}  // namespace
}  // namespace quire
