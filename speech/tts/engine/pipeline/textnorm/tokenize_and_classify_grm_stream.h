// speech::tts::TokenizeAndClassifyGrmStream (registered
// "TokenizeAndClassifyGrmStream"): makes the pipeline utterance of a request
// from its Sentence. Each sentence becomes a new Utterance holding a copy of
// it, tokenized by the TokenizeAndClassifyGrm stored under
// tokenize_and_classify_grm_algo_ref; on success its id is the session's
// session_id.
//
// Init reads the ResourceReferenceParams extension (absent: empty names) and
// fetches the Phonology named by phonology_ref (which must exist), then the
// algorithm, returning the first failure unchanged; then it keeps the
// request's SessionParams. A sentence the algorithm fails on gives no
// utterance ("Failed to tokenize and classify utterance!" at ERROR).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_STREAM_H_

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class TokenizeAndClassifyGrmStream : public ProtoInputStream<Sentence, Utterance> {
 public:
  Res Init(const mirel::Params& params) override;
  Utterance* ModifyProto(const Sentence& sentence) const override;

 private:
  const TokenizeAndClassifyGrm* algorithm_ = nullptr;
  SessionParams session_params_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_STREAM_H_
