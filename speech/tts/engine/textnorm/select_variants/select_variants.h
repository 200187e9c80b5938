// speech::tts::SelectVariants: gives each word that a variant model covers
// the pronunciation variant with the highest score, rewriting its `variant`
// and its syllables and phonemes.
//
// A word is covered when the model has a "wordid:<id>" feature (or
// "<x>:wordid:<id>"). Its score vector has one entry per pronunciation of
// its lexicon entry, in id order; each of the word's six context features
// ("phrase_initial:", "phrase_final:", "prev_phoneme:", "next_phoneme:",
// "lexical_syntax:", "wordid:" + value) adds the weights of the model
// feature "<id>:<feature>" and of the global "<feature>". The first and
// last words are never scored; a word whose variant_forced is true keeps
// its variant. In an utterance of exactly three words a function word in
// the middle takes its first (unreduced) pronunciation instead.
//
// The engine-core form (set_form(AlgorithmForm::kEngineCore)) selects the
// same way; its lines go to the engine-core logger, the trace of the
// scoring at debug level (the pipeline form writes the trace at INFO only
// with verbose logging on).
//
// Init once; Run is const and writes only the utterance. The lexicon is
// borrowed.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/select_variants/variant_model.pb.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class SelectVariants {
 public:
  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  // Keeps the lexicon and copies the model's weights; always true.
  bool Init(const Lexicon* lexicon, const ClassificationModel& model);

  // Selects the variants of the utterance's words; always true.
  bool Run(Utterance* utterance) const;

  // The six context features of word `index`; none (after "Bad word_index
  // [<i>] in ExtractFeatures.") for the first or last word. A neighbour
  // phoneme the links do not reach reads as "sil".
  std::vector<std::string> ExtractFeatures(const LinguisticStructureHelper& helper,
                                           int index) const;
  // Adds the key's weights to *scores (over the shorter length); false
  // when the model has no such key.
  bool ScoreFeature(const std::string& key, std::vector<float>* scores) const;
  std::vector<float> ScoreWord(const LinguisticStructureHelper& helper, int index,
                               const LexicalWord& word) const;
  void Select(int index, LinguisticStructureHelper* helper) const;
  // Gives a function word its first pronunciation; false for a word that
  // is not a function word, true otherwise.
  bool EnsureUnreduced(int index, LinguisticStructureHelper* helper) const;
  // Makes the word's syllables and phonemes those of `pronunciation`.
  void UpdateWord(int index, const LexicalPronunciation& pronunciation,
                  LinguisticStructureHelper* helper) const;

 private:
  std::map<std::string, std::vector<float>> weights_;
  std::set<std::string> covered_words_;
  const Lexicon* lexicon_ = nullptr;
  AlgorithmForm form_ = AlgorithmForm::kPipeline;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_H_
