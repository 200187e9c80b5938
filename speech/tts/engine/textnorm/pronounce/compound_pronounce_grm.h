// speech::tts::CompoundPronounceGrm (diagnostic name
// "compound_pronounce_grm"): the plain pronunciation, except that a word no
// lexicon knows is first cut into two voice-lexicon words (each part at
// least min_compound_segment_length bytes, cuts tried from the left at
// character starts) and the grammar rule "COMPOUND" rewrites their two
// phoneme strings, written "<left> / <right>", into the compound's
// pronunciation. A failed cut, rewrite or an output that does not parse as
// a pronunciation falls back to the grapheme-to-phoneme converter.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_GRM_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_GRM_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace tts {

class CompoundPronounceGrm : public Pronounce {
 public:
  CompoundPronounceGrm();

  // False when the grammar lacks "COMPOUND" (the base Init's messages).
  bool InitPronounce(const TextnormParams& params, const GrmManager* grm,
                     const Phonology* phonology, const Lexicon* lexicon, const G2pFst* g2p);

  void FallBackPopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                             TextnormDiagnostics* diagnostics,
                             const Lexicon* user_lexicon) const override;

  // Fills *entry from the grammar's compound and renames the word; false
  // when the word cannot be cut, the rewrite fails ("Error rewriting
  // pronunciation: <input>") or its output is no pronunciation.
  bool RunCompound(Word* word, LexicalWord* entry, TextnormDiagnostics* diagnostics) const;
  // The pronunciation texts of the first cut into two known words; false
  // when there is none or one of its texts is empty.
  bool SegmentCompound(const std::string& spelling, std::string* left, std::string* right) const;
  // The first word of the part's spelling (voice lexicon, then `user`,
  // which may be null; the converter for a voice-lexicon spelling without
  // words).
  bool GetWord(const std::string& part, LexicalWord* entry, const Lexicon* user) const;

 private:
  int min_segment_length_ = 4;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_COMPOUND_PRONOUNCE_GRM_H_
