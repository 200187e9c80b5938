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
#include "speech/tts/engine/neural_network/lstm_predictors_fuzz.h"

namespace {

using namespace speech::tts;  // NOLINT
using lstm_predictors_fuzz::Exercise;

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
