// speech::tts::JapaneseFullContextLabelStream (registered
// "JapaneseFullContextLabelStream"): reads pronounced Japanese engine-core
// utterances (speech::sonel::UtteranceP, from the Japanese pronunciation)
// and writes them with one specification per segment whose model name is
// its Japanese full-context label (the layout of m001's questions, see
// japanese_labels.h): "sil" at both ends, "pau" for each run of pauses
// between spoken words, one specification per phoneme, linked to it; a
// silence or pause joins the daughters of the phoneme before it (after it
// at the start), so that it lasts as the voice's model says, the same as
// when the labels are given alone (see label_specifications.h); but one
// that stands for a pause the request asks for (a token with a pause
// duration, a say's pause, between the spoken words around it) is linked to
// its first pause word's phoneme, and lasts as long as that word's pause.
// Specifications the utterance had are replaced.
// No parameters. An utterance without a spoken word, or whose links do not
// hold, fails the read with TTS_RUNTIME_ERROR "<name>: Failed to process
// proto!" after an ERROR line naming the fault.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_HMM_JAPANESE_FULL_CONTEXT_LABEL_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_HMM_JAPANESE_FULL_CONTEXT_LABEL_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"

namespace speech {
namespace tts {

class JapaneseFullContextLabelStream
    : public ProtoInputStream<sonel::UtteranceP, sonel::UtteranceP> {
 public:
  Res Init(const mirel::Params& params) override;
  // The labelled copy of `in`, or null (after an ERROR line).
  sonel::UtteranceP* ModifyProto(const sonel::UtteranceP& in) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_HMM_JAPANESE_FULL_CONTEXT_LABEL_STREAM_H_
