// Fuzzes layer graphs as the layer-graph predictors run them: the input is
// an architecture (a binary ArchitectureSpec, else its text form) of small
// layers; the harness gives it weights (every one the graph asks for, small
// deterministic values) and statistics of its input and output widths, as
// a model resource would hold them, then sets up both predictors over it
// (Init, with its trial frame) and runs an utterance through each that
// passes. Whatever the graph, nothing may end the process: a graph the
// runtime cannot run must be refused by the build or by Init.
//
// The seeds are small architectures kept in the tree (testdata), and
// architectures that once asked for too much (the filter must refuse them).
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"
#include "speech/tts/engine/neural_network/lstm_predictors_fuzz.h"

namespace {

using lstm_portable::ArchitectureSpec;
using lstm_portable::LayerSpec;

// Graphs stay small, so that a run takes milliseconds: every integer of
// the architecture (units, windows, offsets, strides, factors, dimensions,
// indices, delays, in every layer and sub-layer) is at most kMaxSize in
// magnitude, a list of integers (offsets, a grid's dimensions) has at most
// kMaxListed entries whose product is at most kMaxGrid, and a list of
// messages at most kMaxRepeated. The builder's own bounds (a context
// window of 1,024 frames, 2^26 weights) are far above these; its refusal
// of larger sizes is tested in lstm_portable's own tests.
constexpr int kMaxLayers = 24;
constexpr int64_t kMaxSize = 64;
constexpr int kMaxListed = 16;
constexpr int64_t kMaxGrid = 4096;
constexpr int kMaxRepeated = 4 * kMaxLayers;

int64_t IntegerAt(const google::protobuf::Message& message,
                  const google::protobuf::FieldDescriptor* field, int index) {
  const google::protobuf::Reflection* r = message.GetReflection();
  using F = google::protobuf::FieldDescriptor;
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case F::CPPTYPE_INT32:
      return repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field);
    case F::CPPTYPE_INT64:
      return repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field);
    case F::CPPTYPE_UINT32:
      return repeated ? r->GetRepeatedUInt32(message, field, index) : r->GetUInt32(message, field);
    case F::CPPTYPE_UINT64: {
      const uint64_t value =
          repeated ? r->GetRepeatedUInt64(message, field, index) : r->GetUInt64(message, field);
      return value > static_cast<uint64_t>(kMaxSize) ? kMaxSize + 1 : static_cast<int64_t>(value);
    }
    default:
      return 0;
  }
}

bool IsInteger(const google::protobuf::FieldDescriptor* field) {
  using F = google::protobuf::FieldDescriptor;
  switch (field->cpp_type()) {
    case F::CPPTYPE_INT32:
    case F::CPPTYPE_INT64:
    case F::CPPTYPE_UINT32:
    case F::CPPTYPE_UINT64:
      return true;
    default:
      return false;
  }
}

// Whether every size field of `message` and of the messages inside it
// (extensions included) is within the bounds above.
bool Small(const google::protobuf::Message& message) {
  const google::protobuf::Reflection* r = message.GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  r->ListFields(message, &fields);
  for (const google::protobuf::FieldDescriptor* field : fields) {
    const int count = field->is_repeated() ? r->FieldSize(message, field) : 1;
    if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (count > kMaxRepeated) return false;
      for (int i = 0; i < count; ++i) {
        if (!Small(field->is_repeated() ? r->GetRepeatedMessage(message, field, i)
                                        : r->GetMessage(message, field))) {
          return false;
        }
      }
    } else if (IsInteger(field)) {
      if (count > kMaxListed) return false;
      int64_t grid = 1;
      for (int i = 0; i < count; ++i) {
        const int64_t value = IntegerAt(message, field, i);
        if (value > kMaxSize || value < -kMaxSize) return false;
        grid *= std::max<int64_t>(1, value < 0 ? -value : value);
        if (grid > kMaxGrid) return false;
      }
    } else if (field->is_repeated() && count > kMaxRepeated) {
      return false;
    }
  }
  return true;
}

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
  return arch.layer_size() <= kMaxLayers &&
         Small(static_cast<const google::protobuf::Message&>(arch));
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
