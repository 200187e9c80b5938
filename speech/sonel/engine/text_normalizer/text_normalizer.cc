/*
 * Loads a voice project's parameters, lexicon and Tarvel, in that order, and then turns one
 * sentence at a time into a SynthesisOutput. Load must succeed first: without a Tarvel, a call
 * logs an error and returns null. Both TextStringToWordIds overloads end in TokenizeAndSettings
 * with the other pointer null. Parameters and lexicon belong to the shared holder and are used
 * here through plain pointers; a lexicon loaded before there is a holder is owned by the
 * normalizer.
 */
#include "speech/sonel/engine/text_normalizer/text_normalizer.h"

#include <string>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"

namespace speech {
namespace sonel {

bool TextNormalizer::Load(ProjectFile* project, ProjectResourceHolder* holder,
                          const FileResourceFactoryBase* first_factory,
                          const FileResourceFactoryBase* second_factory) {
  if (!project->check("ActiveLexicon") || !project->check("DataParamsFile")) return false;
  holder_ = holder;
  // An existing tree is kept, but the parameter file is still read into it on each Load, unlike
  // the lexicon below.
  if (holder->params == nullptr) holder->params.reset(new TreeMap);
  std::unique_ptr<tts::FileResource> params_file(first_factory->Create());
  if (params_file == nullptr ||
      !project->Open(params_file.get(), "DataParamsFile", tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Failed to load %s \"%s\" from project file", "DataParamsFile",
                project->get_full("DataParamsFile").c_str());
    return false;
  }
  if (!holder->params->Load(params_file.get())) {
    SONEL_ERROR("Failed to load params");
    return false;
  }
  // Must be set before LoadLexicon, which looks up "language" in it.
  params_ = holder->params.get();
  if (holder->lexicon == nullptr) {
    // The file goes into the holder because it has to live as long as the lexicon read from it.
    holder->lexicon_file.reset(second_factory->Create());
    if (holder->lexicon_file == nullptr ||
        !project->Open(holder->lexicon_file.get(), "ActiveLexicon",
                       tts::FileResource::DEFAULT_HINT)) {
      SONEL_ERROR("Failed to open lexicon resource: %s",
                  project->get_full("ActiveLexicon").c_str());
      return false;
    }
    if (!LoadLexicon(holder->lexicon_file.get())) {
      SONEL_ERROR("Failed to load lexicon");
      return false;
    }
  }
  lexicon_ = holder->lexicon.get();
  tarvel_.reset(new Tarvel);
  if (!tarvel_->LoadSpecializedData(project, first_factory, second_factory, params_, lexicon_)) {
    SONEL_ERROR("Failed to load Tarvel textnorm system.");
    return false;
  }
  return true;
}

bool TextNormalizer::LoadLexicon(tts::FileResource* file) {
  std::unique_ptr<Lexicon> lexicon(LexiconLoader::Load(file));
  if (lexicon == nullptr) return false;
  // Other lexicon types are cut down to the project's language, if the parameters name one and the
  // lexicon is a CombinedLexicon.
  if (lexicon->type() != Lexicon::COMPRESSED_SPELLINGS_MARISA && params_ != nullptr &&
      params_->contains("language")) {
    const std::string* language = params_->GetVal("language")->string_value();
    CombinedLexicon* text_lexicon = dynamic_cast<CombinedLexicon*>(lexicon.get());
    if (language != nullptr && text_lexicon != nullptr) text_lexicon->Filter(*language, nullptr);
  }
  // Taken before the move below, which leaves the local pointer empty.
  lexicon_ = lexicon.get();
  if (holder_ != nullptr) {
    holder_->lexicon = std::move(lexicon);
  } else {
    owned_lexicon_ = std::move(lexicon);
  }
  return true;
}

SynthesisOutput* TextNormalizer::TextStringToWordIds(const tts::Sentence& sentence) const {
  return TokenizeAndSettings(nullptr, &sentence);
}

SynthesisOutput* TextNormalizer::TextStringToWordIds(const markup::Sentence& sentence) const {
  return TokenizeAndSettings(&sentence, nullptr);
}

SynthesisOutput* TextNormalizer::TokenizeAndSettings(const markup::Sentence* markup_sentence,
                                                     const tts::Sentence* sentence) const {
  if (markup_sentence != nullptr && sentence != nullptr) {
    SONEL_ERROR("Can only accept one type of markup!");
    return nullptr;
  }
  if (markup_sentence == nullptr && sentence == nullptr) {
    SONEL_ERROR("No markup supplied!");
    return nullptr;
  }
  std::unique_ptr<SynthesisOutput> output(new SynthesisOutput);
  // Made before the run, which is handed just the output to fill.
  output->utterance = new LinguisticUtterance;
  if (tarvel_ == nullptr || !tarvel_->RunFromMarkup(markup_sentence, sentence, output.get())) {
    SONEL_ERROR("Failed to run text normalizer.");
    return nullptr;
  }
  if (markup_sentence != nullptr) {
    for (const auto& entry : markup_sentence->entry()) output->user_lexicon.Add(entry);
  }
  // Comes after the last Add so that the index covers the sentence's entries.
  output->user_lexicon.MakeSpellingIndex();
  if (markup_sentence != nullptr && markup_sentence->has_transform()) {
    // A copy, made whenever the field is set, even if it is empty; otherwise the pointer is not
    // assigned.
    output->transform = new SpeechMorphingTransform(markup_sentence->transform());
  }
  return output.release();
}

}  // namespace sonel
}  // namespace speech
