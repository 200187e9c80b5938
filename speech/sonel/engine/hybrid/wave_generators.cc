/*
 * Forwards wave generation either to an HMM voice or to the installed unit-selection operations.
 * Both generators check their pointers first and turn a missing one into false, null or 0. For
 * buffered output the caller obtains a state from InitBuffer() and passes it to every
 * GenerateBuffer() call, since the generators keep no progress of their own.
 */
#include "speech/sonel/engine/hybrid/wave_generators.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hybrid/unit_selection_operations.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"
#include "speech/sonel/libs/io/wave_coding_type.h"

namespace speech {
namespace sonel {

bool HmmWaveGen::Generate(SynthesisOutput* output) const {
  if (voice_ == nullptr || config_ == nullptr || output == nullptr) return false;
  return voice()->Synthesize(config(), false, output);
}

SynthesisState* HmmWaveGen::InitBuffer(SynthesisOutput* output) const {
  if (voice_ == nullptr || config_ == nullptr || output == nullptr) return nullptr;
  return voice()->CreateSynthesisState(config(), nullptr, output->utterance);
}

unsigned int HmmWaveGen::GenerateBuffer(SynthesisOutput* output, short* samples,
                                        unsigned int capacity, SynthesisState* state) const {
  if (voice_ == nullptr || state == nullptr) return 0;
  const int written = voice()->GenerateBuffer(output, samples, capacity, state);
  // The voice can return a negative count; without this test the cast would turn -1 into a huge
  // number of samples.
  return written < 0 ? 0 : static_cast<unsigned int>(written);
}

bool UnitSelectionWaveGen::Generate(SynthesisOutput* output) const {
  if (config_ == nullptr || collection_ == nullptr || output == nullptr ||
      output->utterance == nullptr) {
    return false;
  }
  // Null when no such operation is installed. It is looked up on each call, not stored in the
  // generator.
  auto generate = UnitSelectionOperation(&UnitSelectionOperations::generate_whole,
                                         "wave generation");
  if (generate == nullptr) return false;
  // A key of another type is ignored, and output->path_index then keeps the value the caller gave
  // it.
  if (config_->contains("spec_path_id") && config_->GetVal("spec_path_id")->type() == Val::INT) {
    output->path_index = static_cast<int>(config_->GetVal("spec_path_id")->int_value());
  }
  if (!generate(*config_, collection_, attributes_, kWaveCodingLinear16, output)) {
    SONEL_ERROR("Error: !(gw.GenerateWhole(synth_out))");
    return false;
  }
  // An utterance of pauses only has no unit times (its wave is empty).
  if (output->utterance->phonemes()->head() != nullptr &&
      UtteranceHasSpeech(*output->utterance, attributes_)) {
    // Runs after generation, which supplies the unit times that the phone times are derived from.
    // Both conditions above must hold, as an utterance without phonemes or with pauses only has
    // none.
    output->utterance->AddPhoneTimesFromDiphones();
  }
  return true;
}

// The output is not needed, because the new state starts empty and the utterance is read in
// GenerateBuffer().
SynthesisState* UnitSelectionWaveGen::InitBuffer(SynthesisOutput*) const {
  if (config_ == nullptr || collection_ == nullptr) return nullptr;
  return new UnitSelectionSynthesisState;
}

unsigned int UnitSelectionWaveGen::GenerateBuffer(SynthesisOutput* output, short* samples,
                                                  unsigned int capacity,
                                                  SynthesisState* state) const {
  // Returns without touching the state, which may itself be the null pointer.
  if (config_ == nullptr || collection_ == nullptr || state == nullptr) return 0;
  auto generate = UnitSelectionOperation(&UnitSelectionOperations::generate_buffered,
                                         "wave generation");
  if (generate == nullptr) {
    // A count of 0 alone does not say why nothing was written, so the state is marked as failed.
    state->set_status(SYNTHESIS_FAILED);
    return 0;
  }
  // Unlike Generate(), which always asks for 16-bit linear samples, the coding comes from the
  // configuration, and path_index is not set from "spec_path_id".
  return generate(*config_, collection_, attributes_, BufferedWaveCoding(*config_), output,
                  samples, capacity, state);
}

}  // namespace sonel
}  // namespace speech
