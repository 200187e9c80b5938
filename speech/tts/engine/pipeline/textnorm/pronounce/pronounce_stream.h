// The pronunciation stages: DefaultPronounceStream<P> is an utterance-
// updating stage holding its own pronunciation algorithm P (Pronounce or a
// class derived from it), set up when its pipeline is built.
//
// InitFromResources fetches the Phonology named by phonology_ref and the
// LexiconResource named by lexicon_ref (their errors returned unchanged).
// A non-empty g2p_fst_ref names the G2pFst that pronounces words no lexicon
// knows; when it cannot be fetched the stage logs WARNING "Language has no
// G2P models." and such words become "sil". A failed
// initialisation is TTS_RUNTIME_ERROR "Failed to initialize algorithm!".
// Each utterance is pronounced with the session's generate_diagnostics.
//
// Registered: "PronounceStream" (DefaultPronounceStream<Pronounce>) and
// "CompoundPronounceStream" (DefaultPronounceStream<CompoundPronounce>).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_STREAM_H_

#include "base/res.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace tts {

template <typename P>
class DefaultPronounceStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override {
    Res res = resource_manager()->template Get<Phonology>(references.phonology_ref(), &phonology_);
    if (!res.ok()) return res;
    const LexiconResource* lexicon = nullptr;
    res = resource_manager()->template Get<LexiconResource>(references.lexicon_ref(), &lexicon);
    if (!res.ok()) return res;
    const G2pFst* g2p = nullptr;
    if (references.has_g2p_fst_ref() && !references.g2p_fst_ref().empty() &&
        !resource_manager()->template Get<G2pFst>(references.g2p_fst_ref(), &g2p).ok()) {
      LOG(WARNING) << "Language has no G2P models.";
      g2p = nullptr;
    }
    if (!algorithm_.InitPronounce(phonology_, lexicon->lexicon(), g2p)) {
      return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
    }
    return Res(0);
  }

  bool ModifyUtterance(Utterance* utterance) const override {
    return algorithm_.P::Run(utterance, session_params_.generate_diagnostics());
  }

 private:
  const Phonology* phonology_ = nullptr;
  P algorithm_;
};

typedef DefaultPronounceStream<Pronounce> PronounceStream;
typedef DefaultPronounceStream<CompoundPronounce> CompoundPronounceStream;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_PRONOUNCE_STREAM_H_
