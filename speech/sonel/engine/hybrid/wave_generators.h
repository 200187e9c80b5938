// The two wave generators of the engine-core wave generation stage (see
// wave_gen.h):
//   HmmWaveGen            the HMM voice's Synthesize, CreateSynthesisState
//                         and GenerateBuffer over the voice configuration;
//   UnitSelectionWaveGen  the installed unit-selection wave generation
//                         (unit_selection_operations.h, the library's is
//                         GenerateUnitWave) over the audio collection: the
//                         units the search stages chose ("path_<n>", n from
//                         "spec_path_id" in whole generation, else 0), whole
//                         or buffered (with the coding BufferedWaveCoding
//                         takes from the configuration).
// Neither owns what it is built over; a generator without its voice or
// collection answers false, null or 0, and one without the operations
// fails (a buffered state then has failed).
#ifndef SPEECH_SONEL_ENGINE_HYBRID_WAVE_GENERATORS_H_
#define SPEECH_SONEL_ENGINE_HYBRID_WAVE_GENERATORS_H_

#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hybrid/wave_gen.h"

namespace speech {
namespace sonel {

class AudioCollection;
class LinguisticAttributes;
class TreeMap;

class HmmWaveGen : public WaveGen {
 public:
  HmmWaveGen(const TreeMap* config, const LinguisticAttributes* attributes,
             const hmm::HmmVoice* voice)
      : config_(config), attributes_(attributes), voice_(voice) {}

  bool Generate(SynthesisOutput* output) const override;
  SynthesisState* InitBuffer(SynthesisOutput* output) const override;
  unsigned int GenerateBuffer(SynthesisOutput* output, short* samples, unsigned int capacity,
                              SynthesisState* state) const override;

 private:
  // The HMM voice's interface takes these mutable; it only reads them.
  TreeMap* config() const { return const_cast<TreeMap*>(config_); }
  hmm::HmmVoice* voice() const { return const_cast<hmm::HmmVoice*>(voice_); }

  const TreeMap* config_;
  const LinguisticAttributes* attributes_;
  const hmm::HmmVoice* voice_;
};

class UnitSelectionWaveGen : public WaveGen {
 public:
  UnitSelectionWaveGen(const TreeMap* config, const LinguisticAttributes* attributes,
                       const AudioCollection* collection)
      : config_(config), attributes_(attributes), collection_(collection) {}

  bool Generate(SynthesisOutput* output) const override;
  SynthesisState* InitBuffer(SynthesisOutput* output) const override;
  unsigned int GenerateBuffer(SynthesisOutput* output, short* samples, unsigned int capacity,
                              SynthesisState* state) const override;

 private:
  const TreeMap* config_;
  const LinguisticAttributes* attributes_;
  const AudioCollection* collection_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_WAVE_GENERATORS_H_
