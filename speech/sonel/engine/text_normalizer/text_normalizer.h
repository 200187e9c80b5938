// speech::sonel::TextNormalizer: turns the text of one sentence into the
// engine core's linguistic utterance for the older synthesizer. It loads a
// voice project's parameters ("DataParamsFile") and lexicon
// ("ActiveLexicon") into a shared ProjectResourceHolder (what the holder
// already has is not loaded again) and runs the project's module chain
// through a Tarvel.
//
//   ProjectResourceHolder holder;
//   TextNormalizer normalizer;
//   if (!normalizer.Load(project, &holder, &params_factory, &lexicon_factory)) ...
//   std::unique_ptr<SynthesisOutput> output(normalizer.TextStringToWordIds(sentence));
//
// The holder outlives the normalizer. After Load the calls are const.
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TEXT_NORMALIZER_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TEXT_NORMALIZER_H_

#include <memory>

#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/sonel/engine/text_normalizer/tarvel.h"
#include "speech/sonel/public/velarto_markup.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace sonel {

class TextNormalizer {
 public:
  TextNormalizer() = default;
  TextNormalizer(const TextNormalizer&) = delete;
  TextNormalizer& operator=(const TextNormalizer&) = delete;
  virtual ~TextNormalizer() = default;

  // The first factory makes the parameter file, the second the lexicon
  // file; both (not owned) are handed on to the module system. The project
  // is changed in place (its "modules" filtered). False after an error
  // line.
  bool Load(ProjectFile* project, ProjectResourceHolder* holder,
            const FileResourceFactoryBase* first_factory,
            const FileResourceFactoryBase* second_factory);
  // Loads the lexicon (a compiled one) from `file` (not owned, it must
  // outlive the lexicon) and keeps it in the holder of Load (before Load, in
  // the normalizer); false when it cannot be read.
  bool LoadLexicon(tts::FileResource* file);

  // A new output (owned by the caller) holding the sentence's linguistic
  // utterance and user lexicon, or null after an error line.
  SynthesisOutput* TextStringToWordIds(const tts::Sentence& sentence) const;
  SynthesisOutput* TextStringToWordIds(const markup::Sentence& sentence) const;
  // The same for exactly one of the two sentences.
  SynthesisOutput* TokenizeAndSettings(const markup::Sentence* markup_sentence,
                                       const tts::Sentence* sentence) const;

  const Lexicon* lexicon() const { return lexicon_; }
  void set_lexicon(const Lexicon* lexicon) { lexicon_ = lexicon; }
  TreeMap* params() const { return params_; }
  void set_params(TreeMap* params) { params_ = params; }
  const Tarvel* tarvel() const { return tarvel_.get(); }

 private:
  const Lexicon* lexicon_ = nullptr;
  TreeMap* params_ = nullptr;
  ProjectResourceHolder* holder_ = nullptr;
  // A lexicon loaded before any holder was given.
  std::unique_ptr<Lexicon> owned_lexicon_;
  std::unique_ptr<Tarvel> tarvel_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TEXT_NORMALIZER_H_
