// speech::tts::RewriteGrmStream (registered "RewriteGrmStream"): rewrites
// the text of each request's Sentence with the grammar rule "REWRITE" (see
// RewriteGrm) and hands on the rewritten copy.
//
// Init reads the ResourceReferenceParams extension (absent: empty names)
// and fetches the GrmManager named by grm_far_ref, then the EngineConfig
// named by engine_config_ref, returning the first failure unchanged; it
// keeps the request's SessionParams and builds the stage's own RewriteGrm
// from the configuration's textnorm part (defaults when it has none):
// TTS_INITIALIZATION_ERROR "Failed to initialize rewrite!" when that fails.
// Each Sentence is rewritten inside a scratch utterance (diagnostics
// recorded there when the session asks for them) and its sentence copied
// out.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_REWRITE_GRM_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_REWRITE_GRM_STREAM_H_

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/textnorm/rewrite_grm.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class RewriteGrmStream : public ProtoInputStream<Sentence, Sentence> {
 public:
  Res Init(const mirel::Params& params) override;
  // The rewritten copy; null after "Failed to rewrite input!" at ERROR when
  // the rewriter fails.
  Sentence* ModifyProto(const Sentence& sentence) const override;

 private:
  RewriteGrm rewrite_;
  SessionParams session_params_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_REWRITE_GRM_STREAM_H_
