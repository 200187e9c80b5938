// What the predictor harnesses share (lstm_predictors_fuzzer and
// layer_graph_fuzzer): a frame configuration of 7 outputs (amplitude 3,
// aperiodicity 2, log F0 1, voicing 1), a three-word utterance, and the run
// of both predictors over a model: a predictor that passes Init must then
// run an utterance (durations, frames, speech parameters) without reading
// or writing outside its matrices and without ending the process.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICTORS_FUZZ_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICTORS_FUZZ_H_

#include "speech/tts/engine/neural_network/lstm_predict_durations.h"
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace lstm_predictors_fuzz {

using namespace speech::tts;  // NOLINT

// Larger models are left to the network harnesses: these run an utterance.
constexpr int kMaxInputs = 4096;

inline const AcousticFrameConfig& FrameConfig() {
  static const AcousticFrameConfig* config = [] {
    auto* c = new AcousticFrameConfig;
    auto set = [](SpeechParamSpec* spec, int size) {
      spec->set_dimensionality(size);
      spec->add_windows();
    };
    set(c->mutable_amplitude_spec(), 3);
    set(c->mutable_aperiodicity_spec(), 2);
    set(c->mutable_log_f0_spec(), 1);
    set(c->mutable_voicing_spec(), 1);
    return c;
  }();
  return *config;
}

// Three words of one phoneme each, `features` float features per
// specification.
inline Utterance MakeUtterance(int features) {
  Utterance utt;
  LinguisticStructure* ling = utt.mutable_linguistic();
  SpecificationHelper helper(&utt, Specification::PARAMETRIC_SYNTHESIS);
  for (int s = 0; s < 3; ++s) {
    ling->add_words()->mutable_links()->set_own_index(s);
    ling->add_syllables()->mutable_links()->set_parent(s);
    ling->add_phonemes()->mutable_links()->set_parent(s);
    Specification* spec = helper.AppendWithoutLinks();
    spec->mutable_links()->set_parent(s);
    for (int f = 0; f < features; ++f) spec->mutable_feature_data()->add_float_features(0.1f * f);
  }
  return utt;
}

template <typename Durations, typename SpeechParams, typename Model>
void Exercise(const Model* model) {
  const Durations durations(model, FrameConfig(), true, 3);
  if (durations.Init() && durations.input_size() <= kMaxInputs) {
    Utterance utt = MakeUtterance(durations.input_size());
    durations.Run(&utt);
  }
  const SpeechParams speech(model, FrameConfig(), false, 3);
  if (speech.Init() && speech.input_size() >= 4 && speech.input_size() <= kMaxInputs) {
    Utterance utt = MakeUtterance(speech.input_size() - 4);
    SpecificationHelper helper(&utt, Specification::PARAMETRIC_SYNTHESIS);
    for (int s = 0; s < helper.Size(); ++s) helper.GetMutable(s)->add_durations(0.01f * (s + 1));
    if (ParametricSynthesisUtils(0.005f).AddFrame(&utt)) speech.Run(&utt);
  }
}

}  // namespace lstm_predictors_fuzz

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PREDICTORS_FUZZ_H_
