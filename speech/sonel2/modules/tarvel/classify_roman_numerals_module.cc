/*
 * Fills a Roman numeral classifier from two project files, first the context words and then the
 * grammar archive, and forwards each utterance to it.
 */
#include "speech/sonel2/modules/tarvel/classify_roman_numerals_module.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool ClassifyRomanNumeralsModule::Setup(const ProjectFile* project) {
  const char kContextsKey[] = "roman_numeral_contexts";
  if (!project->contains(kContextsKey)) {
    SONEL_ERROR("Couldn't find definition of \"%s\" in project file.", kContextsKey);
    return false;
  }
  classifier_.set_form(tts::AlgorithmForm::kEngineCore);
  if (!LoadProtocolBuffer(project, kContextsKey, classifier_.mutable_context_words())) {
    SONEL_ERROR("Failed to load protocol buffer!");
    return false;
  }
  GrmManager* manager = nullptr;
  if (!LoadFstArchive(project, "roman_numeral_grammar", &manager)) return false;
  // LoadFstArchive hands over a raw pointer that the caller owns. manager_ takes it before the
  // classifier borrows it, and being declared first it is destroyed after the classifier.
  manager_.reset(manager);
  return classifier_.InitGrm(manager_.get());
}

bool ClassifyRomanNumeralsModule::Run(tts::Utterance* utterance) const {
  return classifier_.Run(utterance, false);
}

static TTSModuleFactory register_classify_roman_numerals_tarvel(
    "classify_roman_numerals_tarvel", &CreateTTSModule<ClassifyRomanNumeralsModule>);

}  // namespace sonel
}  // namespace speech
