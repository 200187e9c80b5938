// speech::tts::EnglishFullContextLabelStream (registered
// "EnglishFullContextLabelStream"): reads pronounced engine-core utterances
// (speech::sonel::UtteranceP) and writes them with one specification per
// segment whose model name is its English full-context label (the layout of
// HTS-style voices, see english_labels.h): a pause at each end and for each
// run of pause words (linked to the run's first phoneme when it has one),
// and one specification per phoneme, linked to it.
// Specifications the utterance had are replaced. Parameters:
// EnglishFullContextLabelParams (the pause name). An utterance whose links
// do not hold fails the read with TTS_RUNTIME_ERROR "<name>: Failed to
// process proto!" after an ERROR line naming the fault.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_HMM_ENGLISH_FULL_CONTEXT_LABEL_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_HMM_ENGLISH_FULL_CONTEXT_LABEL_STREAM_H_

#include <string>

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"

namespace speech {
namespace tts {

class EnglishFullContextLabelStream
    : public ProtoInputStream<sonel::UtteranceP, sonel::UtteranceP> {
 public:
  // Reads EnglishFullContextLabelParams (defaults when absent); success.
  Res Init(const mirel::Params& params) override;
  // The labelled copy of `in`, or null (after an ERROR line) on bad links.
  sonel::UtteranceP* ModifyProto(const sonel::UtteranceP& in) const override;

 private:
  std::string pause_name_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_HMM_ENGLISH_FULL_CONTEXT_LABEL_STREAM_H_
