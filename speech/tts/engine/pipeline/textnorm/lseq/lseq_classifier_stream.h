// speech::tts::LseqClassifierStream (registered "LseqClassifierStream"):
// classifies the unknown tokens of each utterance as letters, words or a
// split of both, and re-cases telephone parts, with the LseqClassifier
// stored under lseq_classifier_algo_ref (fetch errors returned unchanged).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/lseq/lseq_classifier.h"

namespace speech {
namespace tts {

class LseqClassifierStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const LseqClassifier* algorithm_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_LSEQ_LSEQ_CLASSIFIER_STREAM_H_
