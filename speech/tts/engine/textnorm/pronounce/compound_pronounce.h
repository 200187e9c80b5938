// speech::tts::CompoundPronounce (diagnostic name "compound_pronounce"):
// the plain pronunciation, except that a word no lexicon knows is first
// tried as a compound of two known words before the grapheme-to-phoneme
// fallback.
//
// Needs the phonology's compound_stress_position; without it the algorithm
// is the base one. The spelling is cut at every character start leaving
// both parts at least 4 bytes long, from the left; the first cut whose
// parts are both known (user lexicon, voice lexicon, the converter for a
// voice-lexicon spelling without words) and pronounceable wins. The two
// pronunciations are joined with the compound stress pattern and the joint
// repaired by the phonology's same-consonant merge or its first matching
// merge rule; a repair that would make the coda or onset illegal, or drop
// more than it holds, leaves that half as it was.
//
// The engine core's form (set_form) asks the voice lexicon for a part
// first, and the user lexicon handed to the run only for a spelling the
// voice lexicon lacks; its verbose traces are engine-core debug lines.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_H_

#include <string>
#include <vector>

#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace tts {

class CompoundPronounce : public Pronounce {
 public:
  CompoundPronounce();

  // The compound, else the base fallback.
  void FallBackPopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                             TextnormDiagnostics* diagnostics,
                             const Lexicon* user_lexicon) const override;

  // Fills *entry with the compound pronunciation of the word's spelling
  // and renames the word; false when no cut works. `user_lexicon` is the
  // engine core's (see Pronounce).
  bool TryCompound(Utterance* utterance, Word* word, LexicalWord* entry,
                   const Lexicon* user_lexicon = nullptr) const;
  // The first word of the part's spelling; false when none is known.
  bool GetWord(const std::string& part, const Utterance& utterance, LexicalWord* entry,
               const Lexicon* user_lexicon = nullptr) const;
  // The two pronunciations joined; both must have syllables.
  LexicalPronunciation MergeProns(const LexicalPronunciation& left,
                                  const LexicalPronunciation& right) const;
  // Whether syllable k ends with `left` and syllable k + 1 begins with
  // `right` (whole syllables compared, onset, vowel and coda).
  bool MatchesMergeRule(const LexicalPronunciation& pronunciation, int k,
                        const std::vector<std::string>& left,
                        const std::vector<std::string>& right) const;
  // Replaces the last |original_left| coda phonemes of syllable k by
  // `replacement_left` and the first |original_right| onset phonemes of
  // syllable k + 1 by `replacement_right`, each half only when it stays
  // legal and holds that many phonemes.
  void ApplyMergeRule(int k, const std::vector<std::string>& original_left,
                      const std::vector<std::string>& original_right,
                      const std::vector<std::string>& replacement_left,
                      const std::vector<std::string>& replacement_right,
                      LexicalPronunciation* pronunciation) const;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_H_
