// speech::tts::Syllabify: a phonology that splits a flat phoneme sequence
// into syllables and repairs sequences whose consonant clusters the
// phonology does not allow.
//
// Run builds syllables from the end of the word: the consonants after a
// vowel form its coda, and before each vowel the longest legal onset (native
// clusters, plus the foreign ones when allowed) is taken; consonants between
// two vowels with no legal onset close the earlier syllable. Word-initial
// consonants with no legal onset still form the first syllable's onset, so
// that a later phonotactic check reports them instead of losing them.
// A vowel's trailing stress digits become the syllable's stress (-1 when it
// has none). The result is false when the first syllable has no vowel.
//
// Legalize inserts the legalizing vowel where a coda grows illegal or too
// long, and in front of a word that ends up with consonants before its
// first vowel-less stretch; an empty sequence gives the vowel alone.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_BASE_SYLLABIFY_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_BASE_SYLLABIFY_H_

#include <string>
#include <vector>

#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace tts {

class Syllabify : public Phonology {
 public:
  Syllabify();
  ~Syllabify() override;

  // `pronunciation` should be empty; syllables are added to it.
  bool Run(const std::vector<std::string>& phonemes, bool allow_foreign,
           LexicalPronunciation* pronunciation) const;
  bool Run(const std::vector<std::string>& phonemes, LexicalPronunciation* pronunciation) const;

  std::vector<std::string> Legalize(const std::vector<std::string>& phonemes,
                                    bool allow_foreign) const;

 private:
  bool IsVowel(const std::string& phoneme) const;
  // The stripped phonemes [begin, end] match an onset cluster.
  bool MatchesOnset(const std::vector<std::string>& phonemes, int begin, int end,
                    bool allow_foreign) const;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_BASE_SYLLABIFY_H_
