#include "speech/sonel/engine/hybrid/wave_generators.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"
#include "speech/sonel/engine/unit_selection/wave/generate_unit_wave.h"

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
  return written < 0 ? 0 : static_cast<unsigned int>(written);
}

bool UnitSelectionWaveGen::Generate(SynthesisOutput* output) const {
  if (config_ == nullptr || collection_ == nullptr || output == nullptr ||
      output->utterance == nullptr) {
    return false;
  }
  const GenerateUnitWave generator(config_, collection_, attributes_, kWaveCodingLinear16);
  if (config_->contains("spec_path_id") && config_->GetVal("spec_path_id")->type() == Val::INT) {
    output->path_index = static_cast<int>(config_->GetVal("spec_path_id")->int_value());
  }
  if (!generator.GenerateWhole(output)) {
    SONEL_ERROR("Error: !(gw.GenerateWhole(synth_out))");
    return false;
  }
  // An utterance of pauses only has no unit times (its wave is empty).
  if (output->utterance->phonemes()->head() != nullptr &&
      UtteranceHasSpeech(*output->utterance, attributes_)) {
    output->utterance->AddPhoneTimesFromDiphones();
  }
  return true;
}

SynthesisState* UnitSelectionWaveGen::InitBuffer(SynthesisOutput*) const {
  if (config_ == nullptr || collection_ == nullptr) return nullptr;
  return new UnitSelectionSynthesisState;
}

unsigned int UnitSelectionWaveGen::GenerateBuffer(SynthesisOutput* output, short* samples,
                                                  unsigned int capacity,
                                                  SynthesisState* state) const {
  if (config_ == nullptr || collection_ == nullptr || state == nullptr) return 0;
  const Val* coding = config_->contains("waveform_coding") ? config_->GetVal("waveform_coding")
                                                            : nullptr;
  const bool ulaw = coding != nullptr && coding->string_value() != nullptr &&
                    *coding->string_value() == "ulaw8";
  const GenerateUnitWave generator(config_, collection_, attributes_,
                                   ulaw ? kWaveCodingUlaw8 : kWaveCodingLinear16);
  const int written = generator.GenerateBuffered(output, samples, capacity, state);
  return written < 0 ? 0 : static_cast<unsigned int>(written);
}

}  // namespace sonel
}  // namespace speech
