// speech::tts::japanese::CRFAccentLabeler: labels the words of an utterance
// with accent-phrase starts and accent types by a CRF model over the rows of
// an accent-labeller feature set. A label is "B-<type>" (the word starts an
// accent phrase) or "I-<type>".
//
// The model is read once by SetUp and only read afterwards; every Run makes
// its own tagger, so several threads may run one labeller. A model in a
// memory-backed resource is read in place by the tagger library, so SetUp
// copies such bytes into a block the labeller owns: the resource need not
// outlive the call.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_H_

#include <memory>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"

namespace speech {
namespace tts {
namespace japanese {

class AccentLabelerInterface {
 public:
  // One label per seed into *labels; false when labelling failed.
  virtual bool Run(const std::vector<ALFeaturesSeed>& seeds,
                   std::vector<std::string>* labels) const = 0;
  virtual ~AccentLabelerInterface() = default;
};

class CRFAccentLabeler : public AccentLabelerInterface {
 public:
  enum FeaturesSet { kUniDicFeatures = 0, kRuzenFeatures = 1 };

  CRFAccentLabeler();
  ~CRFAccentLabeler() override;

  // Reads the model from `model` (borrowed, read during the call) and
  // chooses the features (any value but 0 gives the ruzen features). False,
  // with an error logged, when the model cannot be read or its template is
  // not the feature set's own.
  bool SetUp(FeaturesSet features, FileResource* model);

  bool Run(const std::vector<ALFeaturesSeed>& seeds,
           std::vector<std::string>* labels) const override;

  const ALFeaturesInterface* features() const { return features_.get(); }

 private:
  // The copy of a memory-backed model's bytes the model reads in place.
  std::unique_ptr<FileResource> model_bytes_;
  std::unique_ptr<crfpp_tts::Model> crfpp_model_;
  std::unique_ptr<ALFeaturesInterface> features_;
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_CRF_ACCENT_LABELER_H_
