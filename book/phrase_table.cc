#include "book/phrase_table.h"

#include <array>

namespace quire {
namespace {

// Entry b - 127 is the phrase of byte b; every blank belongs to the phrase. The longest phrases
// come first: 127..131 have 6 characters, 132..150 5, 151..174 4, 175..212 3 and 213..254 2.
constexpr std::array<std::string_view, 128> kPhrases = {
    " will ", " your ", " have ", " that ",  // 7Fh
    ", and ", " the ", " you ", " and ",  // 83h
    " are ", "thing", " with", ".  Th",  // 87h
    "ation", " not ", " for ", "s of ",  // 8Bh
    " life", " from", "e of ", "e to ",  // 8Fh
    " this", "here ", "other", "they ",  // 93h
    " the", " to ", "    ", " is ",  // 97h
    "ing ", " of ", "tion", " it ",  // 9Bh
    " you", " in ", "ever", " can",  // 9Fh
    " con", "ough", ".  I", "come",  // A3h
    "ment", "ence", "can ", "all ",  // A7h
    "time", "ther", " wor", " but",  // ABh
    ".  ", " be", "   ", "ing",  // AFh
    "ly ", " a ", " wh", "rea",  // B3h
    " in", "ent", "ter", "ind",  // B7h
    "he ", " re", "and", "for",  // BBh
    "re ", " ma", " an", " we",  // BFh
    "ed ", " th", "ist", " of",  // C3h
    " is", "en ", "our", "ess",  // C7h
    "ear", "one", " to", " on",  // CBh
    "all", "ity", "ust", "ive",  // CFh
    " it", "se ", "s ", "re",  // D3h
    "at", "in", "es", "er",  // D7h
    "se", " a", "an", "e ",  // DBh
    "ou", "th", "on", " s",  // DFh
    "de", "ch", "t ", "en",  // E3h
    "is", "ar", "or", "al",  // E7h
    "ow", "no", "  ", ", ",  // EBh
    "le", "il", "li", "ay",  // EFh
    "om", "tr", "y ", "ld",  // F3h
    "as", "ir", "it", "ce",  // F7h
    " m", "ed", "to", "us",  // FBh
};

}  // namespace

std::string_view PhraseFor(uint8_t code) {
  if (!IsPhraseCode(code)) return {};
  return kPhrases[code - kFirstPhraseCode];
}

}  // namespace quire
