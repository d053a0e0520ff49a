#include "bench/largest_book.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "book/image_builder.h"
#include "book/phrase_table.h"

namespace quire {

namespace {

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

}  // namespace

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
  for (int line = 0; line < kLargestBookLines; ++line) {
    const long target = room / (kLargestBookLines - line) - 1;  // stored bytes, without the carriage return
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
    std::fprintf(stderr, "largest_book: %s\n", result.error.c_str());
    std::abort();
  }
  return result.image;
}

}  // namespace quire
