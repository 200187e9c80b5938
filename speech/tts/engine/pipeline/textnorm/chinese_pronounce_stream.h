// speech::tts::ChinesePronounceStream (registered "ChinesePronounceStream"):
// pronounces the words of each utterance with its own ChinesePronounce over
// the Phonology under phonology_ref, the LexiconResource under lexicon_ref,
// the G2pFst under g2p_fst_ref (only when set and not empty) and the
// default readings of the HomographDefinitionsResource under
// basic_homographs_ref (fetched in that order; the first failed fetch, a
// missing G2P too, is returned unchanged, a failed initialisation is
// TTS_RUNTIME_ERROR "Failed to initialize algorithm!"), recording
// diagnostics when the session asks for them. Words that the lexicon lacks
// and that are not read character by character go to the G2P; without one
// they become "sil".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CHINESE_PRONOUNCE_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CHINESE_PRONOUNCE_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

namespace speech {
namespace tts {

class ChinesePronounceStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  ChinesePronounce algorithm_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CHINESE_PRONOUNCE_STREAM_H_
