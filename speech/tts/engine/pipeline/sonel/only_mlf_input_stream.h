// speech::tts::OnlyMlfInputStream (registered "OnlyMlfInputStream"): reads
// the request's Sentence as ready-made model labels and builds the skeleton
// of an engine-core utterance (speech::sonel::UtteranceP) for the synthesis
// stages: per say item one token, word, syllable, phoneme and specification,
// each linked to the entries of the same index, the specification's
// model_name being the say's text. The utterance id is the request's
// session_id. Nothing else of the sentence is carried over; no resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_ONLY_MLF_INPUT_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_ONLY_MLF_INPUT_STREAM_H_

#include <cstdint>

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class OnlyMlfInputStream : public ProtoInputStream<Sentence, sonel::UtteranceP> {
 public:
  // Keeps the request's session_id; success.
  Res Init(const mirel::Params& params) override;
  // Never null.
  sonel::UtteranceP* ModifyProto(const Sentence& sentence) const override;

 private:
  int64_t utterance_id_ = 0;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_ONLY_MLF_INPUT_STREAM_H_
