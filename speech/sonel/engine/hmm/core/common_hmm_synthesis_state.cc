/*
 * Sets up the state that HMM synthesis of an utterance starts from. The constructor only stores
 * its pointers and derives the parameters, and Initialize() must then succeed before the status
 * becomes SYNTHESIS_NOT_STARTED. Initialize() looks up the voice type's properties, takes the
 * excitation from them and checks it against the configured one.
 */
#include "speech/sonel/engine/hmm/core/common_hmm_synthesis_state.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/core/types.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

SynthParams MakeParams(const HmmVoice* voice, const TreeMap* config) {
  // Without a voice the configuration is ignored and default parameters result.
  if (voice == nullptr) return SynthParams();
  if (config == nullptr) return SynthParams(*voice, TreeMap());
  return SynthParams(*voice, *config);
}

}  // namespace

CommonHmmSynthesisState::CommonHmmSynthesisState(const HmmVoice* voice, const TreeMap* config,
                                                 const LinguisticUtterance* utterance)
    : voice(voice), config(config), params(MakeParams(voice, config)), utterance(utterance) {}

CommonHmmSynthesisState::~CommonHmmSynthesisState() { delete utterance_hmm; }

bool CommonHmmSynthesisState::Initialize() {
  // Repeated calls are possible because the previous models are freed here, which leaves pointers
  // to them dangling.
  delete utterance_hmm;
  utterance_hmm = new UtteranceHmm();
  const int voice_type = voice == nullptr ? kUnknownVoiceType : voice->voice_type();
  const VoiceTypeProperties* properties = GetVoiceTypeProperties(voice_type);
  f0_is_frequency = properties != nullptr && properties->f0_is_frequency;
  voice_excitation_type = properties == nullptr
                              ? kExcitationUnknown
                              : static_cast<ExcitationType>(properties->excitation);
  if (voice_excitation_type == kExcitationUnknown) {
    SONEL_ERROR("Unknown mixed excitation type defined in voice");
    return false;
  }
  // This depends on the numeric order of ExcitationType: kExcitationApEmbeddedPulses and greater
  // values clear the flag.
  use_mixed_excitation = voice_excitation_type < kExcitationApEmbeddedPulses;
  if (voice_excitation_type == kExcitationPulse &&
      (params.excitation_type == kExcitationApServer ||
       params.excitation_type == kExcitationApEmbedded ||
       params.excitation_type == kExcitationApEmbeddedPulses)) {
    SONEL_ERROR(
        "This voice does not support any type of mixed excitation: voice(%d), "
        "excitation_voice(%d)",
        voice_type, static_cast<int>(voice_excitation_type));
    return false;
  }
  // Reached only on success; a failed call leaves the status and f0_gtd as they were.
  set_status(SYNTHESIS_NOT_STARTED);
  f0_gtd = voice_type == 8;
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
