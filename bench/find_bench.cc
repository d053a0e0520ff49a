// The find's scan over the largest book the format holds: four full chunks, 16800 lines of
// English prose packed with the phrase table. A scan that finds nothing reads every line once.
//
// With QUIRE_FIND_BENCH_TEXT set to a path, the book's plain text is written there too (one line
// per line), so that the scan can be set beside other tools on the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "book/image_builder.h"
#include "book/line_decoder.h"
#include "book/phrase_table.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "text/strings.h"
#include "search/finder.h"
#include "search/folded_lines.h"
#include "viewer/renderer.h"

namespace quire {
namespace {

constexpr int kLines = 16800;

// Keys typed from a string, and a screen that goes nowhere: the bench measures the scan, not a
// terminal.
class ScriptTerminal : public Terminal {
 public:
  explicit ScriptTerminal(std::string input) : input_(std::move(input)) {}
  TerminalSize Size() const override { return {80, 25}; }
  int ColourCount() const override { return 16; }
  void Present(const Frame&, std::span<const ScrollOp>) override {}
  void Invalidate() override {}
  InputWait WaitForInput(int timeout_ms) override {
    if (read_ < input_.size()) return InputWait::kReady;
    if (timeout_ms < 0) std::abort();  // the script ran out of keys
    return InputWait::kTimeout;
  }
  size_t ReadInput(uint8_t* buffer, size_t size) override {
    size_t n = 0;
    while (n < size && read_ < input_.size()) buffer[n++] = static_cast<uint8_t>(input_[read_++]);
    return n;
  }
  void Sleep(int) override {}
  void Bell() override {}
  void Suspend() override {}
  void Resume() override {}

 private:
  std::string input_;
  size_t read_ = 0;
};

// Greedy packing: at each place the longest phrase of the table that matches.
std::string Pack(std::string_view text) {
  std::string packed;
  for (size_t i = 0; i < text.size();) {
    size_t best_length = 1;
    char best = text[i];
    for (int code = kFirstPhraseCode; code <= kLastPhraseCode; ++code) {
      const std::string_view phrase = PhraseFor(static_cast<uint8_t>(code));
      if (phrase.size() > best_length && text.substr(i, phrase.size()) == phrase) {
        best_length = phrase.size();
        best = static_cast<char>(code);
      }
    }
    packed.push_back(best);
    i += best_length;
  }
  return packed;
}

// Sentences from a vocabulary of common words, two blanks after each full stop.
class Prose {
 public:
  std::string NextWord() {
    static const char* const kWords[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be",
        "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have",
        "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has",
        "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "time", "people",
        "reader", "book", "chapter", "letter", "window", "morning", "evening", "river", "garden",
        "station", "printer", "program", "screen", "section", "number", "question", "answer",
        "nothing", "something", "everything", "together", "between", "through", "another",
        "because", "should", "could", "without", "against", "himself", "herself", "country",
        "government", "information", "development", "important", "different", "following",
        "children", "understand", "remember", "business", "although", "therefore", "however",
        "perhaps", "quietly", "slowly", "certainly", "usually", "house", "water", "light", "night",
        "world", "little", "great", "small", "large", "early", "young", "right", "still", "again",
        "never", "always", "under", "after", "before", "other", "these", "those", "about", "while",
        "where", "every", "thought", "looked", "walked", "turned", "opened", "written", "spoken",
        "found", "given", "taken", "known", "shown", "called", "asked", "seemed", "began", "came",
        "went", "said", "made", "told", "knew", "felt", "left", "kept", "read", "wrote", "saw",
        "next", "example", "box", "six", "quite", "quick", "just", "jump", "keep", "kind", "know",
        "back", "page", "people", "power", "place", "help", "size", "lazy", "zero", "speak"};
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    // Short words come up more often, as in real text.
    size_t index = pick(random_);
    if (index > 60 && coin_(random_) < 0.5) index %= 60;
    std::string word = kWords[index];
    if (start_of_sentence_) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    start_of_sentence_ = false;
    const double end = coin_(random_);
    if (end < 0.08) {
      word += ".  ";
      start_of_sentence_ = true;
    } else if (end < 0.15) {
      word += ", ";
    } else {
      word += " ";
    }
    return word;
  }

 private:
  std::mt19937 random_{1987};
  std::uniform_real_distribution<double> coin_{0.0, 1.0};
  bool start_of_sentence_ = true;
};

// Lines as long as the remaining room allows, so that the 16800 lines fill the four chunks; an
// empty line between paragraphs now and then.
BookImage LargestBook() {
  ImageBuilder builder;
  builder.SetPackedTextFlag(1);
  builder.SetOutputOptions(3);
  Prose prose;
  std::mt19937 random{42};
  // Room kept back for the ends of the chunks, where a line that does not fit moves on.
  long room = static_cast<long>(kChunkCount * kChunkSize) - 4 * 120;
  for (int line = 0; line < kLines; ++line) {
    const long target = room / (kLines - line) - 1;  // stored bytes, without the carriage return
    std::string text;
    std::string packed;
    if (random() % 9 != 0) {
      while (static_cast<long>(packed.size()) < target && text.size() < 78) {
        text += prose.NextWord();
        packed = Pack(text);
      }
    }
    builder.AddLine(packed);
    room -= static_cast<long>(packed.size()) + 1;
  }
  ImageBuilder::Result result = builder.Build();
  if (!result.ok) {
    std::fprintf(stderr, "find_bench: %s\n", result.error.c_str());
    std::abort();
  }
  return result.image;
}

void WritePlainText(LineDecoder& decoder) {
  const char* path = std::getenv("QUIRE_FIND_BENCH_TEXT");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  for (int line = 1; line <= decoder.book().LineCount(); ++line) {
    const std::string text = decoder.BuildPlainLine(static_cast<uint16_t>(line), false);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
  }
  std::fclose(file);
}

// A reader after one prompted find for `pattern` that found nothing: every repeat scans the
// whole book.
struct FindSetup {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  ScriptTerminal terminal;
  Console console{terminal};
  ViewState view;
  DialogueState dialogue;
  Renderer renderer{console.screen(), book, decoder, view};
  Finder finder{console, book, decoder, renderer, view, dialogue};

  explicit FindSetup(const std::string& pattern) : terminal(pattern + "\rg") {
    view.LineCount = book.LineCount();
    renderer.SelectScheme(0);
    renderer.DrawStatusBars();
    renderer.DrawPage();
    WritePlainText(decoder);
    finder.FindText();
    dialogue.RepeatSearch = true;
  }
};

// Words with a letter that no phrase holds, and words of common letters only.
const char* const kPatterns[] = {"xylophone", "qz", "the zebra", "stone wall", "a red hat"};

void BM_FindNothingInTheLargestBook(benchmark::State& state) {
  FindSetup setup(kPatterns[state.range(0)]);
  if (setup.finder.ResumeLine() != 1 || setup.book.LineCount() != kLines) {
    state.SkipWithError("the pattern was found, or the book is not the largest");
    return;
  }
  for (auto _ : state) setup.finder.FindText();
  state.SetLabel(kPatterns[state.range(0)]);
  state.counters["lines"] = benchmark::Counter(kLines * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindNothingInTheLargestBook)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The two halves of the scan: building the folded text in runs of 80 lines, and searching it.
void BM_FoldLines(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  FoldedLines folded{decoder};
  for (auto _ : state) {
    for (int line = 1; line <= kLines; line += kProgressStep) {
      folded.Build(static_cast<uint16_t>(line), static_cast<uint16_t>(std::min(kLines, line + kProgressStep - 1)));
      benchmark::DoNotOptimize(folded.Text().data());
    }
  }
}
BENCHMARK(BM_FoldLines)->Unit(benchmark::kMicrosecond);

void BM_SearchFoldedText(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  FoldedLines folded{decoder};
  std::vector<std::string> runs;
  for (int line = 1; line <= kLines; line += kProgressStep) {
    folded.Build(static_cast<uint16_t>(line), static_cast<uint16_t>(std::min(kLines, line + kProgressStep - 1)));
    runs.emplace_back(folded.Text());
  }
  const std::string pattern = UpperText(kPatterns[state.range(0)]);
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& run : runs) hits += PosOf(pattern, run) > 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(kPatterns[state.range(0)]);
}
BENCHMARK(BM_SearchFoldedText)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The same scan built line by line on the decoder's own text, for comparison.
void BM_LineByLineScan(benchmark::State& state) {
  BookImage image = LargestBook();
  Book book{image};
  LineDecoder decoder{book};
  const std::string pattern = "XYLOPHONE";
  for (auto _ : state) {
    int hits = 0;
    for (int line = 1; line <= kLines; ++line) {
      hits += PosOf(pattern, UpperText(decoder.BuildPlainLine(static_cast<uint16_t>(line), false))) > 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_LineByLineScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quire
