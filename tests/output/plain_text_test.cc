/*
 * Builds small books in memory, writes them out as plain text and compares the result byte for
 * byte with the expected string. Each table row goes through one helper, which makes the book
 * image, decodes it and captures the output in a memory stream. A separate test writes to a device
 * that refuses the data, to check that the failure comes back as a false result.
 */
#include "output/plain_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "book/image_builder.h"
#include "text/strings.h"

namespace quire {
namespace {

struct TextCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> lines;
  uint8_t margin;
  bool packed;
  std::string written;  // the whole text, LF line ends
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// What WriteBookText writes for a book of `lines`, as one string.
std::string WrittenText(const std::vector<std::string>& lines, uint8_t margin, bool packed) {
  ImageBuilder builder;
  builder.SetMarginWidth(margin);
  builder.SetPackedTextFlag(packed ? 1 : 0);
  for (const std::string& line : lines) builder.AddLine(line);
  ImageBuilder::Result built = builder.Build();
  // EXPECT, since ASSERT returns without a value and can't be used in a function that returns a
  // string.
  EXPECT_TRUE(built.ok) << built.error;
  Book book(built.image);
  LineDecoder decoder(book);
  char* data = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  EXPECT_TRUE(WriteBookText(decoder, RepeatChar(' ', margin), out));
  // `data` and `size` are only sure to be current after a flush or close, so the stream is closed
  // before they are read. The buffer is then the caller's to free.
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

class PlainTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainTextTest, EachLineIsWrittenAsTheScreenShowsIt) {
  const TextCase& c = GetParam();
  EXPECT_EQ(WrittenText(c.lines, c.margin, c.packed), c.written);
}

// The length is given because a plain "\0" would convert to an empty string. Joining with + also
// keeps digits that follow from being read as part of an octal escape.
const std::string kNul("\0", 1);

// Literals are split, as in "\x1f" "A", where the next letter would otherwise be taken into the
// hex escape. In the repeat case, "-" and a tab give one dash and eight more; "65" and "24"
// between pairs of NULs give "A" and "↑".
INSTANTIATE_TEST_SUITE_P(
    Books, PlainTextTest,
    ::testing::Values(
        TextCase{"emphasis_dropped", {"\x06word\x05 \x10it\x11 \x03un\x04"}, 0, false, "word it un\n"},
        TextCase{"page_marks_hidden_form_feed_a_blank_tab_eight", {"~Page~one\x0ctwo\tend"}, 0, false,
                 "Pageone two        end\n"},
        TextCase{"glyphs_in_utf8", {"\xc4\xcd\xb3 \x15\x18\x19 \x84\xe1"}, 0, false, "─═│ §↑↓ äß\n"},
        TextCase{"margin_before_plain_lines_only",
                 {"text", "", "\x1b\x07image", kNul + "numeric"}, 2, false,
                 "  text\n\nimage\nnumeric\n"},
        // The screen shows such a line without its mark; only the file and the printer leave it out.
        TextCase{"screen_only_mark_hidden_line_kept", {"-C-on the screen", " -C-shown"}, 0, false,
                 "on the screen\n -C-shown\n"},
        TextCase{"program_marker_hidden", {"[X -P:tool --fast]Run the tool", "[X no colon] rest"}, 0, false,
                 "Run the tool\n rest\n"},
        TextCase{"screen_image_cells", {"\x1b\x1f" "A\x1b\x70" "B" "C\x1b\x07\x18", "\x1b\x07~/.rc"}, 0,
                 false, "ABC↑\n~/.rc\n"},
        TextCase{"repeat_tab_and_numeric_codes",
                 {"\x1b\x07-\t|", kNul + "x" + kNul + kNul + "65" + kNul + kNul + "24"}, 0, false,
                 "---------|\nxA↑\n"},
        // A repeated character is the one before it, on the line before when the line starts with it.
        TextCase{"decoder_state_goes_on_from_line_to_line", {kNul + "=", kNul + "\t"}, 0, false,
                 "=\n========\n"},
        TextCase{"trailing_blanks_left_off", {"word   ", "\x1b\x07" "A\x1b\x07 \x1b\x07 ", "\t"}, 1, false,
                 " word\nA\n\n"},
        TextCase{"packed_phrases", {"a\x84" "b", "\x01" "a\x84", "\x01\x1b\x07Z"}, 0, true,
                 "a the b\naä\nZ\n"},
        TextCase{"empty_book_lines", {"", "x", ""}, 0, false, "\nx\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteBookTextTest, AFailedWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  ImageBuilder builder;
  builder.AddLine("a line");
  ImageBuilder::Result built = builder.Build();
  Book book(built.image);
  LineDecoder decoder(book);
  // The seven bytes fit in the stdio buffer, so the error shows only when the buffer is flushed,
  // and it must be reported before the fclose below.
  EXPECT_FALSE(WriteBookText(decoder, "", full));
  std::fclose(full);
}

}  // namespace
}  // namespace quire
