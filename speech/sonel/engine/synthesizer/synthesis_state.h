// speech::sonel::SynthesisState: the base of the per-utterance streaming
// states of the engine-core synthesizers. It holds only the stage of the
// utterance's synthesis.
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_STATE_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_STATE_H_

namespace speech {
namespace sonel {

class SynthesisState {
 public:
  enum Stage : int {
    kNotStarted = 0,
    kStarted = 1,
    kFailed = 2,
    kFinished = 3,
  };

  SynthesisState() = default;
  SynthesisState(const SynthesisState&) = delete;
  SynthesisState& operator=(const SynthesisState&) = delete;
  virtual ~SynthesisState() = default;

  int stage() const { return stage_; }
  void set_stage(int stage) { stage_ = stage; }

 private:
  int stage_ = kNotStarted;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIS_STATE_H_
