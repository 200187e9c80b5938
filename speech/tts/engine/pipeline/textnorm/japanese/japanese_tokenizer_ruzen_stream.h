// speech::tts::JapaneseTokenizerRuzenStream (registered
// "JapaneseTokenizerRuzenStream"): makes the pipeline utterance of a request
// from its Sentence with the JapaneseTokenizerRuzen stored under
// japanese_tokenizer_ruzen_ref. Each sentence becomes a new Utterance holding
// a copy of it; on success its id is the session's session_id. Init returns
// the resource manager's failure unchanged. A sentence the tokenizer fails
// on gives no utterance ("Failed to tokenize sentence!" and the sentence at
// ERROR), which fails the read.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_STREAM_H_

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class JapaneseTokenizerRuzenStream : public ProtoInputStream<Sentence, Utterance> {
 public:
  Res Init(const mirel::Params& params) override;
  Utterance* ModifyProto(const Sentence& sentence) const override;

 private:
  const JapaneseTokenizerRuzen* tokenizer_ = nullptr;
  SessionParams session_params_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_STREAM_H_
