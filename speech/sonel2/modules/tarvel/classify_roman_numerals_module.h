// The module "classify_roman_numerals_tarvel": ClassifyRomanNumerals in its
// engine-core form (context words matched by spelling only), run on the
// pipeline form of the module-system utterance. Project keys, in this
// order: "roman_numeral_contexts" (binary RomanNumeralContextWords,
// required) and "roman_numeral_grammar" (the grammar archive).
#ifndef SPEECH_SONEL2_MODULES_TARVEL_CLASSIFY_ROMAN_NUMERALS_MODULE_H_
#define SPEECH_SONEL2_MODULES_TARVEL_CLASSIFY_ROMAN_NUMERALS_MODULE_H_

#include <memory>

#include "speech/sonel2/modules/tarvel/fst_module.h"
#include "speech/tts/engine/textnorm/roman_numerals/classify_roman_numerals.h"

namespace speech {
namespace sonel {

class ClassifyRomanNumeralsModule : public FstModule {
 public:
  explicit ClassifyRomanNumeralsModule(const TTSSystem* system) : FstModule(system) {}
  bool Setup(const ProjectFile* project) override;
  bool Run(tts::Utterance* utterance) const override;
  bool RunsOnSonel2Utterance() const override { return false; }
  using TTSModule::Run;

 private:
  std::unique_ptr<GrmManager> manager_;
  tts::ClassifyRomanNumerals classifier_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_MODULES_TARVEL_CLASSIFY_ROMAN_NUMERALS_MODULE_H_
