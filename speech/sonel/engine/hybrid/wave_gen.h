// speech::sonel::WaveGen: turns a linguistic utterance whose units have been
// chosen (by the unit search of earlier stages) into audio, whole or in
// buffers. Concrete generators concatenate recorded units of an audio
// collection or generate from an HMM voice; each is built over a voice's
// configuration map, its linguistic attributes and the voice data, and is
// only read afterwards, so one generator serves many utterances.
//
// Every operation reads output->utterance, which the caller lends for the
// call and takes back afterwards.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_WAVE_GEN_H_
#define SPEECH_SONEL_ENGINE_HYBRID_WAVE_GEN_H_

#include "speech/sonel/engine/synthesizer/synthesis_output.h"

namespace speech {
namespace sonel {

class WaveGen {
 public:
  WaveGen() = default;
  virtual ~WaveGen();
  WaveGen(const WaveGen&) = delete;
  WaveGen& operator=(const WaveGen&) = delete;

  // The whole waveform into output->wave; false on failure.
  virtual bool Generate(SynthesisOutput* output) const = 0;
  // Prepares buffered generation: a new state owned by the caller, or null
  // on failure.
  virtual SynthesisState* InitBuffer(SynthesisOutput* output) const = 0;
  // Writes at most `capacity` samples and updates the state's status;
  // returns how many were written.
  virtual unsigned int GenerateBuffer(SynthesisOutput* output, short* samples,
                                      unsigned int capacity, SynthesisState* state) const = 0;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_WAVE_GEN_H_
