// Fuzzes the LSTM predictors over arbitrary model files, as the model
// resources load them: a model of either package whose predictors pass Init
// must then run an utterance (durations, frames, speech parameters) without
// reading or writing outside its matrices, and without ending the process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/neural_network/lstm_model_file.h"
#include "speech/tts/engine/neural_network/lstm_predict_durations.h"
#include "speech/tts/engine/neural_network/lstm_predict_speech_params.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace {

using namespace speech::tts;  // NOLINT

// Larger models are left to the network harnesses: these run an utterance.
constexpr int kMaxInputs = 4096;

const AcousticFrameConfig& FrameConfig() {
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
Utterance MakeUtterance(int features) {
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lstm::SerializedModel cpu;
  if (ParseLstmModel(bytes, &cpu, nullptr)) {
    Exercise<PortableLstmPredictDurations, PortableLstmPredictSpeechParams>(&cpu);
  }
  lstm_portable::SerializedModel portable;
  if (ParseLstmModel(bytes, &portable, nullptr)) {
    std::unique_ptr<lstm_portable::Model> model = lstm_portable::BuildModelFromSerialized(portable);
    // As the resource does: checked over the constant store, then completed.
    if (model != nullptr &&
        lstm_portable::NeuralNetwork::CreateChecked(model->architecture_spec(),
                                                    static_cast<const lstm_portable::Model*>(
                                                        model.get())) != nullptr &&
        lstm_portable::NeuralNetwork::CreateChecked(model->architecture_spec(), model.get(),
                                                    true) != nullptr) {
      Exercise<LstmPredictDurations, LstmPredictSpeechParams>(
          static_cast<const lstm_portable::Model*>(model.get()));
    }
  }
  return 0;
}
