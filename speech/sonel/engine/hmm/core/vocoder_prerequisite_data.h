// speech::sonel::hmm::VocoderPrerequisiteData: per-voice data that a vocoder
// precomputes once from the voice (tables that depend on the sample rate
// and the spectrum size). An HmmVoice owns one and deletes it through the
// virtual destructor.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_VOCODER_PREREQUISITE_DATA_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_VOCODER_PREREQUISITE_DATA_H_

namespace speech {
namespace sonel {
namespace hmm {

class VocoderPrerequisiteData {
 public:
  virtual ~VocoderPrerequisiteData() = default;
  // Computes the tables for the voice's sample rate (Hz) and spectrum size
  // (coefficients per spectral vector); false (logged) on failure.
  virtual bool Initialize(float sample_rate, int spectrum_size) = 0;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_VOCODER_PREREQUISITE_DATA_H_
