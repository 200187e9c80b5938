/*
 * Types a word or token by how many lexicon words share its spelling. Both entry points fetch the
 * matches through WordsOf and leave the decision to Classify, which receives a setter because the
 * two messages store the word id in differently named fields.
 */
#include "speech/sonel2/arch/item_typing.h"

#include <string>
#include <vector>

#include "speech/tts/engine/phonology/base/lexical_word.h"

namespace speech {
namespace sonel {
namespace {

// The lexicon words of `spelling`.
std::vector<tts::LexicalWord> WordsOf(const tts::Lexicon& lexicon, const std::string& spelling) {
  std::vector<tts::LexicalWord> words;
  // A failed lookup counts as no match, whatever it left in the vector, and so leads to EXL.
  if (!lexicon.GetWordsFromSpelling(spelling, &words)) words.clear();
  return words;
}

// Sets *type from the number of lexicon words and, for exactly one, *id.
template <typename Item, typename SetId>
void Classify(const std::vector<tts::LexicalWord>& words, Item* item, SetId set_id) {
  if (words.size() == 1) {
    item->set_type(Item::WORD);
    // An id is set just for a unique match.
    set_id(words[0].wordid());
  } else if (words.size() > 1) {
    item->set_type(Item::HOMOGRAPH);
  } else {
    item->set_type(Item::EXL);
  }
}

}  // namespace

void SetWordType(const tts::Lexicon& lexicon, Word* word) {
  Classify(WordsOf(lexicon, word->spelling()), word,
           [word](const std::string& id) { word->set_id(id); });
}

void SetTokenType(const tts::Lexicon& lexicon, const tts::Utf8CaseConverter& case_converter,
                  Token* token) {
  // Must precede the lookup, which reads the spelling set here.
  token->set_spelling(case_converter.ToLower(token->name()));
  Classify(WordsOf(lexicon, token->spelling()), token,
           [token](const std::string& id) { token->set_wordid(id); });
}

}  // namespace sonel
}  // namespace speech
