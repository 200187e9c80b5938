// speech::sonel::Tarvel: the engine core's text-normalization system. It
// runs a voice project's chain of text-processing modules (a TTSSystem over
// the project's lexicon seen through a LexiconAdapter) on one sentence and
// converts the module-system utterance into the linguistic utterance of
// the older synthesizer, with pronunciations.
//
// Of the project's "modules", only the text-processing module names are
// kept (the others are dropped, and the project's value is rewritten). A
// kept name that no module is registered under makes the setup fail.
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_H_

#include <memory>

#include "speech/sonel/engine/common/core/project_file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon.h"
#include "speech/sonel/engine/phonology/lexicon_adapter/lexicon_adapter.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel/public/velarto_markup.pb.h"
#include "speech/sonel2/controller/tts_system.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace sonel {

class Tarvel {
 public:
  Tarvel() = default;
  Tarvel(const Tarvel&) = delete;
  Tarvel& operator=(const Tarvel&) = delete;
  ~Tarvel();

  // Makes the system over the two factories (not owned) and an adapter over
  // `lexicon` and `params` (not owned; they outlive the Tarvel), filters
  // the project's "modules" and sets the system up from the project. False
  // after an error line.
  bool LoadSpecializedData(ProjectFile* project, const FileResourceFactoryBase* first_factory,
                           const FileResourceFactoryBase* second_factory, TreeMap* params,
                           const Lexicon* lexicon);

  // Runs the chain on exactly one of the two sentences and fills
  // output->utterance (not null). False after an error line.
  bool RunFromMarkup(const markup::Sentence* markup_sentence, const tts::Sentence* sentence,
                     SynthesisOutput* output) const;
  // Does nothing.
  bool Run(SynthesisOutput* output) const;

  const TTSSystem* system() const { return system_.get(); }

 private:
  // The system is destroyed first: its modules may hold the adapter.
  std::unique_ptr<LexiconAdapter> lexicon_;
  std::unique_ptr<TTSSystem> system_;
  bool with_pronunciations_ = true;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_H_
