// Grapheme-to-phoneme conversion through a weighted transducer.
//
// speech::tts::G2pFstDecoder holds the transducer (graphemes, one UTF-8
// character each, to phonemes; both symbol tables inside the file) and
// finds the single best phoneme sequence for a spelling, optionally
// restricted by a phonotactic acceptor. Compositions are lazy and the
// shortest-path search stops at the first complete path.
//
// speech::tts::G2pFst adds the language: it compiles the phonotactic
// acceptor once at Load, and CreateWord syllabifies the decoded phonemes,
// checks them, legalizes and re-checks when needed, and stresses them.
// A model may write each vowel with its stress digit ("ah1"): the acceptor
// then reads every stressed form of a vowel, the digits are taken off the
// phonemes, and they stress the syllables.
// Set up once (Setup, then Load); read-only and shareable afterwards.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_G2P_FST_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_G2P_FST_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/phonology/analysis/lexicon_checker.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/base/stress_assigner.h"
#include "speech/tts/engine/phonology/base/syllabify.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class G2pFstDecoder {
 public:
  static constexpr float kWeightThreshold = 10.0f;

  // Spellings are decomposed into jamo for "ko-KR".
  explicit G2pFstDecoder(const std::string& language);

  // A const FST (what the build stores) is mapped from the file in place;
  // another type is converted. False after "FST not loaded from file!"
  // (also for a vector or const file with a weight below 0 or NaN: the
  // search needs non-negative costs), "FST does not contain grapheme
  // symbols!", "FST does not contain phoneme symbols!" or, for the other
  // types, "FST has a negative or invalid cost!".
  bool Load(FileResource* file);
  const nlp_fst::SymbolTable* PhonemeSymbols() const;

  // The linear acceptor of the spelling's graphemes; unknown graphemes are
  // skipped with `skip_unknown`, else they fail the call.
  bool MakeInputFsa(const std::string& spelling, bool skip_unknown,
                    nlp_fst::VectorFst<nlp_fst::StdArc>* fsa) const;
  // Appends the best path's phonemes; no path leaves them empty (true).
  bool DecodeSingleBest(const std::string& spelling, bool skip_unknown,
                        const nlp_fst::Fst<nlp_fst::StdArc>* phonotactics,
                        std::vector<std::string>* phonemes) const;
  bool DecodeSingleBest(const std::string& spelling, bool skip_unknown,
                        std::vector<std::string>* phonemes) const;

 private:
  std::unique_ptr<nlp_fst::StdConstFst> fst_;
  bool hangeul_;
};

class G2pFst {
 public:
  G2pFst();
  ~G2pFst();
  G2pFst(const G2pFst&) = delete;
  G2pFst& operator=(const G2pFst&) = delete;

  bool Setup(const PhonologyDefinitions& definitions);
  // Loads the transducer and compiles the acceptor over its phonemes.
  bool Load(FileResource* file, const Phonology& phonology);
  bool Load(const std::string& path, const Phonology& phonology);

  // Unknown graphemes are skipped; the acceptor always applies. The
  // phonemes come without stress digits; the second form also gives the
  // digits the model wrote, one per stressed vowel in order (none for a
  // model without stress).
  bool CreatePhonemes(const std::string& spelling, std::vector<std::string>* phonemes) const;
  bool CreatePhonemes(const std::string& spelling, std::vector<std::string>* phonemes,
                      std::vector<int>* stresses) const;
  // A word with the spelling under "<language>.0" and the pronunciation
  // under "<language-region>.0", commented "G2P generated"; the stress
  // comes from the stressed spelling, else from the model (when it writes
  // one digit per syllable, a primary among them), else from the default
  // assigner.
  bool CreateWordFromSpellingWithStress(const std::string& spelling,
                                        const std::string& stressed_spelling,
                                        LexicalWord* word) const;
  bool CreateWord(const std::string& spelling, LexicalWord* word) const;

  const nlp_fst::VectorFst<nlp_fst::StdArc>& phonotactics() const { return phonotactics_; }

 private:
  std::unique_ptr<G2pFstDecoder> decoder_;
  PhonologyDefinitions definitions_;
  Syllabify syllabifier_;
  DefaultStressAssigner stress_assigner_;
  LexiconChecker checker_;
  nlp_fst::VectorFst<nlp_fst::StdArc> phonotactics_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_G2P_FST_H_
