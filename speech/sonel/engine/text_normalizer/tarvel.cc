/*
 * Sets up a chain of text modules from a project and runs it on one sentence at a time.
 * LoadSpecializedData has to succeed first: it builds the lexicon adapter, builds the system over
 * it and narrows the project's module list before the setup. RunFromMarkup then brings either kind
 * of markup into an Utterance, runs the chain on it and converts the result into the caller's
 * output. Each run has its own Utterance, so none of its text carries over to the next.
 */
#include "speech/sonel/engine/text_normalizer/tarvel.h"

#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/text_normalizer/sonel1_markup_to_tts_markup.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"

namespace speech {
namespace sonel {
namespace {

// The module names the text normalizer keeps from a project's "modules".
const char* const kTextModules[] = {
    "rewrite_simple",
    "tokenize_and_classify_tarvel",
    "verbalize_tarvel",
    "lseq_classifier",
    "classify_homographs_simple",
    "classify_roman_numerals_tarvel",
    "analyze_morphology",
    "select_variants",
    "pronounce",
    "transliterate",
    "resolve_token_homographs",
    "orthographic_stress_assigner",
    "classify_tarvel",
    "japanese_tokenizer_mecab",
    "japanese_tokenizer_ruzen",
    "japanese_transliterator",
    "japanese_number_suffix_word_modifier",
    "japanese_accent_modifier",
    "japanese_pronounce",
    "compound_pronounce",
    "chinese_segmenter",
    "chinese_pronounce",
    "french_pronounce",
    "pronounce_grm",
    "nlp_segmenter",
};

// The whole name must match, including case.
bool IsTextModule(const std::string& name) {
  for (const char* kept : kTextModules) {
    if (name == kept) return true;
  }
  return false;
}

// The text-module names of `modules` (split at single spaces), in order,
// joined by single spaces.
std::string KeptModules(const std::string& modules) {
  std::string kept;
  size_t start = 0;
  // The <= lets the last name be handled even when it is empty, as after a trailing space; setting
  // start to end + 1 then ends the loop. Empty names from doubled spaces match no module and drop
  // out.
  while (start <= modules.size()) {
    size_t end = modules.find(' ', start);
    if (end == std::string::npos) end = modules.size();
    const std::string name = modules.substr(start, end - start);
    if (IsTextModule(name)) kept += (kept.empty() ? "" : " ") + name;
    start = end + 1;
  }
  return kept;
}

}  // namespace

Tarvel::~Tarvel() {
  system_.reset();
  lexicon_.reset();
}

bool Tarvel::LoadSpecializedData(ProjectFile* project, const FileResourceFactoryBase* first_factory,
                                 const FileResourceFactoryBase* second_factory, TreeMap* params,
                                 const Lexicon* lexicon) {
  // On a repeated load the old system has to go before the adapter it was built over is replaced
  // in the next line.
  system_.reset();
  lexicon_.reset(new LexiconAdapter(lexicon, params));
  system_.reset(new TTSSystem(first_factory, second_factory, lexicon_.get()));
  // The system already exists at this point, so after a false return system() can be non-null
  // without being set up.
  if (!project->contains("modules")) {
    SONEL_ERROR("project must contain modules definition to run Tarvel");
    return false;
  }
  const char* modules = project->get("modules");
  // Has to come before Setup, which receives this same project. If no name is kept, the value
  // becomes an empty list.
  project->set("modules", KeptModules(modules == nullptr ? "" : modules));
  if (!system_->Setup(*project)) return false;
  // The adapter gets its parameters after the setup has succeeded; null params make the load fail
  // here.
  return params != nullptr && lexicon_->Initialize(*params);
}

bool Tarvel::RunFromMarkup(const markup::Sentence* markup_sentence, const tts::Sentence* sentence,
                           SynthesisOutput* output) const {
  Utterance utterance;
  if (markup_sentence != nullptr && sentence != nullptr) {
    SONEL_ERROR("Cannot accept both types of markup!");
    return false;
  }
  if (markup_sentence != nullptr) {
    // Converted straight into the utterance's own input message, which is new and empty, so the
    // appended says are the whole sentence.
    internal::Sonel1MarkupToTtsMarkup(*markup_sentence,
                                      utterance.mutable_utterance_proto()->mutable_input());
  } else if (sentence != nullptr) {
    utterance.SetInput(*sentence);
  } else {
    SONEL_ERROR("Either sonel1 or tts markup has to be specified!");
    return false;
  }
  // A null system means that no load was made, and it is reported with the same error as a failing
  // module.
  if (system_ == nullptr || !system_->Run(&utterance)) {
    SONEL_ERROR("Failed to run Tarvel module chain");
    return false;
  }
  // This is the first use of output, so the earlier failures leave the caller's utterance as it
  // was.
  if (!Convert(utterance.utterance_proto(), system_->phonology(), with_pronunciations_, false,
               output->utterance)) {
    SONEL_ERROR("Failed to convert tts stream to sonel1 stream.");
    return false;
  }
  return true;
}

bool Tarvel::Run(SynthesisOutput* /*output*/) const { return true; }

}  // namespace sonel
}  // namespace speech
