/*
 * Turns a list of spellings into a linked utterance by looking each one up in the lexicon and
 * copying its pronunciation into flat lists of words, syllables and phonemes. Parents hold
 * inclusive index ranges of their daughters, taken from the list sizes before and after the
 * daughters are added, so each word must be finished before the next begins. Pauses are words
 * without daughters, and one is put at each end.
 */
#include "speech/sonel/engine/hmm/english_labels/lexicon_utterance.h"

#include <cctype>

#include "speech/tts/engine/phonology/base/lexical_word.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

void AddPause(UtteranceP* utt) {
  Word* word = utt->add_words();
  word->set_id("sil");
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 can give as plain char.
std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

bool UtteranceFromWords(const tts::Lexicon& lexicon,
                        const std::vector<std::string>& words, UtteranceP* utt,
                        std::string* error) {
  // Earlier content is dropped. On failure *utt keeps the words added before the bad one, so
  // callers should use it only after true.
  utt->Clear();
  AddPause(utt);
  for (const std::string& spelling : words) {
    if (spelling == "," || spelling == "sil") {
      AddPause(utt);
      continue;
    }
    std::vector<tts::LexicalWord> entries;
    // A failed lookup and an empty result both count as a miss. "Hello" is tried as written, then
    // as "hello".
    if ((!lexicon.GetWordsFromSpelling(spelling, &entries) || entries.empty()) &&
        (!lexicon.GetWordsFromSpelling(Lower(spelling), &entries) || entries.empty())) {
      *error = "word not in the lexicon: \"" + spelling + "\"";
      return false;
    }
    const tts::LexicalWord& entry = entries.front();
    const std::vector<std::string> ids = entry.pronunciationids();
    if (ids.empty()) {
      *error = "word without pronunciation: \"" + spelling + "\"";
      return false;
    }
    const tts::LexicalPronunciation& pronunciation = entry.p(ids.front());
    Word* word = utt->add_words();
    word->set_id(entry.wordid());
    word->set_spelling(spelling);
    const int word_index = utt->words_size() - 1;
    // The next syllable's index is the present list size. With 3 syllables stored and 2 to add,
    // the word links 3 to 4.
    word->set_first_daughter(utt->syllables_size());
    for (int s = 0; s < pronunciation.syllable_size(); ++s) {
      const tts::LexicalSyllable& lexical = *pronunciation.syllable(s);
      Syllable* syllable = utt->add_syllables();
      syllable->set_parent(word_index);
      syllable->set_stress(lexical.stress());
      syllable->set_first_daughter(utt->phonemes_size());
      const int syllable_index = utt->syllables_size() - 1;
      // Captures the syllable's index, so each phoneme it adds points back to the syllable being
      // built.
      auto add = [utt, syllable_index](const std::string& name, bool vowel) {
        Phoneme* phoneme = utt->add_phonemes();
        phoneme->set_parent(syllable_index);
        phoneme->set_name(name);
        phoneme->set_vowel(vowel);
      };
      // Onset, vowel, coda is the spoken order, and the daughter range relies on the phonemes
      // being added in it without gaps.
      for (const std::string& phone : lexical.onset()) add(phone, false);
      if (!lexical.vowel().empty()) add(lexical.vowel(), true);
      for (const std::string& phone : lexical.coda()) add(phone, false);
      syllable->set_last_daughter(utt->phonemes_size() - 1);
    }
    word->set_last_daughter(utt->syllables_size() - 1);
  }
  AddPause(utt);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
