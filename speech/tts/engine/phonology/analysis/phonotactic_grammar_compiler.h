// speech::tts::PhonotacticGrammarCompiler: compiles a phonology's syllable
// structure into an epsilon-free, input-sorted acceptor over phoneme labels
// (standard arcs, all weights One). A word is a sequence of syllables, each
// an optional onset (native or foreign cluster), a vowel and an optional
// coda, with the vowels' rhyme restrictions built in. With
// single_primary_stress_required set true, a leading part makes every
// non-empty word contain a level-1 vowel. The empty word is accepted.
//
// Labels are the symbol table's ids of bare phoneme names; a phoneme the
// table lacks gets no arc ("Missing symbol for phoneme: <p>" at WARNING,
// silent for archiphonemes). The phonology, table and target are borrowed.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_PHONOTACTIC_GRAMMAR_COMPILER_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_PHONOTACTIC_GRAMMAR_COMPILER_H_

#include <set>
#include <string>

#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace tts {

class PhonotacticGrammarCompiler {
 public:
  typedef nlp_fst::StdArc::StateId StateId;

  PhonotacticGrammarCompiler(const Phonology* phonology, const nlp_fst::SymbolTable* symbols,
                             nlp_fst::MutableFst<nlp_fst::StdArc>* fst)
      : phonology_(phonology), symbols_(symbols), fst_(fst) {}

  // Replaces the target with the compiled acceptor; always true.
  bool Compile();

  void AddPhoneme(const std::string& phoneme, StateId from, StateId to);
  void AddEpsilon(StateId from, StateId to);
  void AddConsonants(const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters,
                     StateId from, StateId to);
  void AddVowelAndRhymes(const std::string& vowel, const std::set<std::string>& consonants,
                         StateId from, StateId consonant_state, bool permitted);
  void AddVowels(const std::set<std::string>& vowels, StateId vowel_start, StateId vowel_end,
                 StateId onset_start, StateId coda_start, StateId coda_end);

 private:
  const Phonology* phonology_;
  const nlp_fst::SymbolTable* symbols_;
  nlp_fst::MutableFst<nlp_fst::StdArc>* fst_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_PHONOTACTIC_GRAMMAR_COMPILER_H_
