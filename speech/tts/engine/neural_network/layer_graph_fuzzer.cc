// Fuzzes layer graphs as the layer-graph predictors run them: the input is
// an architecture (a binary ArchitectureSpec, else its text form) of small
// layers; the harness gives it weights (every one the graph asks for, small
// deterministic values) and statistics of its input and output widths, as
// a model resource would hold them, then sets up both predictors over it
// (Init, with its trial frame) and runs an utterance through each that
// passes. Whatever the graph, nothing may end the process: a graph the
// runtime cannot run must be refused by the build or by Init.
//
// The seeds are small architectures kept in the tree (testdata).
#include <google/protobuf/text_format.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"
#include "speech/tts/engine/neural_network/lstm_predictors_fuzz.h"

namespace {

using lstm_portable::ArchitectureSpec;
using lstm_portable::LayerSpec;

// Graphs stay small, so that a run takes milliseconds.
constexpr int kMaxLayers = 24;
constexpr int kMaxUnits = 64;

// The width of the layer of `kind` (input or output) at index 0, or -1.
template <typename Ext>
int WidthOfFirst(const ArchitectureSpec& arch) {
  for (const LayerSpec& layer : arch.layer()) {
    if (layer.HasExtension(Ext::ext) && layer.GetExtension(Ext::ext).index() == 0) {
      return layer.num_units();
    }
  }
  return -1;
}

bool Small(const ArchitectureSpec& arch) {
  if (arch.layer_size() > kMaxLayers || arch.connection_size() > 4 * kMaxLayers) return false;
  for (const LayerSpec& layer : arch.layer()) {
    if (layer.num_units() > kMaxUnits) return false;
    if (layer.HasExtension(lstm_portable::LSTMLayerSpec::ext) &&
        layer.GetExtension(lstm_portable::LSTMLayerSpec::ext).num_recurrent_units() > kMaxUnits) {
      return false;
    }
  }
  return true;
}

// Means from `mean` up, deviation `deviation` (a duration model's output
// is seconds: 80 ms, give or take 50).
void AddStats(int width, float mean, float deviation, lstm_portable::MeanStdDev* stats) {
  for (int i = 0; i < width; ++i) {
    stats->add_mean(mean + 0.01f * i);
    stats->add_std_dev(deviation);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  lstm_portable::SerializedModel file;
  if (!file.mutable_neural_network()->ParseFromString(bytes) &&
      !google::protobuf::TextFormat::ParseFromString(bytes, file.mutable_neural_network())) {
    return 0;
  }
  const ArchitectureSpec& arch = file.neural_network();
  const int inputs = WidthOfFirst<lstm_portable::InputLayerSpec>(arch);
  const int outputs = WidthOfFirst<lstm_portable::OutputLayerSpec>(arch);
  if (!Small(arch) || inputs < 0 || outputs < 0) return 0;
  AddStats(inputs, 0.0f, 1.0f, file.mutable_input_mean_std_dev());
  AddStats(outputs, outputs == 1 ? 0.08f : 0.0f, outputs == 1 ? 0.05f : 1.0f,
           file.mutable_output_mean_std_dev());
  std::unique_ptr<lstm_portable::Model> model = lstm_portable::BuildModelFromSerialized(file);
  if (model == nullptr) return 0;
  // The weights, as training would have left them; then the resource's
  // check over the constant store.
  std::unique_ptr<lstm_portable::NeuralNetwork> completed =
      lstm_portable::NeuralNetwork::CreateChecked(arch, model.get(), true);
  if (completed == nullptr) return 0;
  lstm_portable::testing::FillWeights(completed.get(), 0.5f, 7);
  if (lstm_portable::NeuralNetwork::CreateChecked(
          arch, static_cast<const lstm_portable::Model*>(model.get())) == nullptr) {
    return 0;
  }
  lstm_predictors_fuzz::Exercise<speech::tts::LstmPredictDurations,
                                 speech::tts::LstmPredictSpeechParams>(
      static_cast<const lstm_portable::Model*>(model.get()));
  return 0;
}
