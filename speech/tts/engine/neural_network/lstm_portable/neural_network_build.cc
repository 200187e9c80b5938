// Building a network from an ArchitectureSpec: the layer kinds, the
// connections, the bias layer, frozen connections, the checks of the
// model's weights and the topological order.
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/aligner_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/bias_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/context_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/convolution_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/ctc_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/dropout_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/lstm_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/map_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/multi_distribution_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/pooling_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/recurrent_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/regression_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/stacking_layer.h"

namespace lstm_portable {

namespace {

using Factory = Layer* (*)(const LayerSpec&, NeuralNetwork*, bool);

// Build compares both num_units and the LSTM's num_recurrent_units with this bound, and a size
// equal to it still passes.
constexpr int kMaxUnits = Layer::kMaxUnits;
// No bound on a layer's inputs.
constexpr int kAnyNumber = 1 << 30;

// One row of a kind table: the extension that selects it, the layer it
// makes (null for a kind this build does not offer), whether the bias
// layer feeds it, how many other layers must feed it (a forward pass
// reads exactly these), whether its output may feed other layers and
// whether it reads its inputs as they are (no weights between: each must
// be as wide as the layer's input).
struct LayerKind {
  const char* name;
  bool (*carries)(const LayerSpec&);
  Factory make;
  bool bias;
  int min_inputs = 1;
  // Both bounds leave the bias out: CheckGraph counts only the sources that have a kind, so a
  // plain layer fed by the bias alone still fails its minimum of one.
  int max_inputs = kAnyNumber;
  bool feeds_others = true;
  bool raw_inputs = false;
};

// The unnamed bool is the build flag. It is part of the signature so that every maker fits the one
// Factory type, though only MakeDropout puts it to use.
template <typename T>
Layer* Make(const LayerSpec& spec, NeuralNetwork* nn, bool) {
  return new T(spec, nn);
}

// A layer its description already refused (a negative size, say) is not set
// up: its parameters would have no shape.
template <typename T>
Layer* MakeAndSetUp(const LayerSpec& spec, NeuralNetwork* nn, bool) {
  T* layer = new T(spec, nn);
  // SetUp runs after the constructor because it depends on the outcome of valid(). A refused layer
  // is still returned, not null, so that Build can report its refusal() text instead of an
  // unsupported kind.
  if (layer->valid()) layer->SetUp();
  return layer;
}

// A kind made by its own Create (layer description, network).
template <Layer* (*create)(const LayerSpec&, NeuralNetwork*)>
Layer* Created(const LayerSpec& spec, NeuralNetwork* nn, bool) {
  return create(spec, nn);
}

// The CTC layer needs the network's output delay besides its spec, so it cannot go through
// Created, whose create function takes two arguments.
Layer* MakeCtc(const LayerSpec& spec, NeuralNetwork* nn, bool) {
  return CTCLayer::Create(spec, nn, nn->output_delay());
}

// The build flag ends here: Build hands it to every maker, and the dropout layer receives it as
// its third constructor argument.
Layer* MakeDropout(const LayerSpec& spec, NeuralNetwork* nn, bool flag) {
  return new DropoutLayer(spec, nn, flag);
}

// Declared ahead of its body because the two tables depend on each other in a chain: kLayerKinds
// names this function, and its body searches kOutputKinds, which is defined after kLayerKinds.
Layer* MakeOutput(const LayerSpec& spec, NeuralNetwork* nn, bool flag);

template <typename Ext>
bool Carries(const LayerSpec& spec) {
  return spec.HasExtension(Ext::ext);
}

// The output kinds are told apart by an extension nested inside the output extension, so this
// looks one level deeper than Carries. It is meant for specs that already matched the "output"
// row.
template <typename Ext>
bool OutputCarries(const LayerSpec& spec) {
  return spec.GetExtension(OutputLayerSpec::ext).HasExtension(Ext::ext);
}

// Closes each table as its last row. Any row placed after it could not be selected.
bool Always(const LayerSpec&) { return true; }

// In the order the kinds are tested.
const LayerKind kLayerKinds[] = {
    {"input", Carries<InputLayerSpec>, Make<InputLayer>, false, 0, 0},
    {"output", Carries<OutputLayerSpec>, MakeOutput, true},
    {"LSTM", Carries<LSTMLayerSpec>, MakeAndSetUp<LSTMLayer>, true},
    {"recurrent", Carries<RecurrentLayerSpec>, MakeAndSetUp<RecurrentLayer>,
     true},
    {"context", Carries<ContextLayerSpec>, Make<ContextLayer>, false, 1, 1, true, true},
    {"convolution", Carries<ConvolutionLayerSpec>,
     Created<ConvolutionLayer::Create>, false, 1, 1},
    {"regression", Carries<RegressionLayerSpec>, Make<RegressionLayer>, false, 2, 2,
     false},
    {"dropout", Carries<DropoutLayerSpec>, MakeDropout, false, 1, 1, true, true},
    {"pooling", Carries<PoolingLayerSpec>, Created<PoolingLayer::Create>,
     false, 1, 1},
    {"stacking", Carries<StackingLayerSpec>, Make<StackingLayer>, false, 1, 1},
    {"plain", Always, Make<Layer>, true},
};

// Output layers, by the extension of their OutputLayerSpec.
const LayerKind kOutputKinds[] = {
    {"multi-distribution", OutputCarries<MultiDistributionLayerSpec>,
     Created<MultiDistributionLayer::Create>, true},
    {"CTC", OutputCarries<CTCLayerSpec>, MakeCtc, true},
    {"aligner", OutputCarries<AlignerLayerSpec>, Created<AlignerLayer::Create>,
     true},
    {"recurrent output", OutputCarries<RecurrentOutputLayerSpec>,
     MakeAndSetUp<RecurrentOutputLayer>, true},
    {"plain output", Always, Make<OutputLayer>, true},
};

// The first matching row wins, so table order is part of the behaviour: a spec carrying both the
// LSTM and the context extension becomes an LSTM layer. The reference points into a static table
// and stays valid for the life of the program.
template <size_t N>
const LayerKind& KindOf(const LayerKind (&table)[N], const LayerSpec& spec) {
  for (const LayerKind& kind : table) {
    if (kind.carries(spec)) return kind;
  }
  // Not reached with the two tables above, since their last row matches everything, but the
  // function needs a value on this path.
  return table[N - 1];
}

// Second step of a two-step choice: kLayerKinds leads here for any output layer, and kOutputKinds
// then picks the class. A row without a maker gives null, which Build turns into an
// unsupported-kind error.
Layer* MakeOutput(const LayerSpec& spec, NeuralNetwork* nn, bool flag) {
  const LayerKind& kind = KindOf(kOutputKinds, spec);
  return kind.make == nullptr ? nullptr : kind.make(spec, nn, flag);
}

// "layer.endpoint" as (layer, endpoint); pieces after the second are
// ignored.
std::pair<std::string, std::string> SplitEndpoint(
    const std::string& text, const std::string& default_endpoint) {
  // With "a.in.x" the dots are at 1 and 4, so the result is ("a", "in") and "x" is dropped. "a"
  // gives ("a", default_endpoint), while "a." gives ("a", "") because a dot is present, and the
  // empty endpoint is then left to Connect to look up.
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return {text, default_endpoint};
  const size_t next = text.find('.', dot + 1);
  return {text.substr(0, dot),
          text.substr(dot + 1,
                      next == std::string::npos ? std::string::npos
                                                : next - dot - 1)};
}

// Returns false so that a check can store its message and leave in one statement. The pointer is
// written without a test, so callers must pass a real string.
bool Fail(const std::string& text, std::string* error) {
  *error = text;
  return false;
}

// Whether the layer of `spec` gives another number of frames than it reads
// (the bias layer gives as many as the network's input has).
bool ChangesFrames(const LayerSpec& spec) {
  // A stacking factor of 1, or pooling with column stride 1 and no column padding, counts as
  // keeping the frame count. Every other kind is taken to keep it, so a new kind that resamples
  // has to be added here for CheckGraph to see it.
  if (spec.HasExtension(StackingLayerSpec::ext)) {
    return spec.GetExtension(StackingLayerSpec::ext).stacking_factor() != 1;
  }
  if (spec.HasExtension(PoolingLayerSpec::ext)) {
    const PoolingLayerSpec& pooling = spec.GetExtension(PoolingLayerSpec::ext);
    return pooling.col_stride() != 1 || pooling.col_pad() != 0;
  }
  return false;
}

// Both characters have a meaning elsewhere: a dot separates layer from endpoint in a connection,
// and MaybeFreezeConnections cuts a weight name at its first underscore to find the matching bias.
// A layer name holding either would be split in the wrong place.
bool CheckName(const std::string& name, const char* field,
               std::string* error) {
  if (name.find('.') != std::string::npos) {
    return Fail(std::string("Check failed: layer_spec.") + field +
                    "().find('.') == std::string::npos (" + name + ")",
                error);
  }
  if (name.find('_') != std::string::npos) {
    return Fail(std::string("Check failed: layer_spec.") + field +
                    "().find('_') == std::string::npos (" + name + ")",
                error);
  }
  return true;
}

std::string KeyNotFound(const std::string& key) {
  return "Check failed: it != collection.end() Map key not found: " + key;
}

// Puts an input or output layer (`kind`) at its index in `slots` (the
// network's member `member`): a negative index and a second layer at one
// index are refused.
template <typename L>
bool PlaceAtIndex(L* layer, const std::string& kind, const std::string& member,
                  std::vector<L*>* slots, std::string* error) {
  // Must come before the cast to size_t, which would turn -1 into a huge index and a huge resize.
  if (layer->index() < 0) {
    return Fail(kind + " layer " + layer->name() + " has a negative index " +
                    std::to_string(layer->index()),
                error);
  }
  const size_t index = static_cast<size_t>(layer->index());
  // Layers may arrive in any index order. If index 2 comes first, the vector grows to three
  // entries with 0 and 1 null, to be filled later. Slots still null at the end are found by
  // Finalize for inputs and by CheckGraph for outputs.
  if (slots->size() < index + 1) slots->resize(index + 1);
  if ((*slots)[index] != nullptr) {
    std::string capitalized = kind;
    // ASCII arithmetic that makes "input" into "Input"; it needs `kind` to begin with a lowercase
    // letter.
    capitalized[0] = static_cast<char>(capitalized[0] - 'a' + 'A');
    return Fail("Check failed: " + member + "[index] == nullptr " + capitalized +
                    " layer indices must be unique: " + std::to_string(index),
                error);
  }
  (*slots)[index] = layer;
  return true;
}

// What Build learns of each layer for CheckGraph: its kind (the bias
// layer has none) and the layers that change the number of frames.
struct GraphRules {
  // The pointers go to rows of the static tables. For an output layer the row comes from
  // kOutputKinds, so messages name the exact output kind.
  std::unordered_map<const Layer*, const LayerKind*> kinds;
  std::unordered_set<const Layer*> frame_changers;
};

// Every output index from 0 up is taken, every layer has the inputs its
// kind reads and feeds only where it may, and (with `bias`) no layer that
// takes the bias reads frames of another number than the bias gives.
bool CheckGraph(const std::vector<Layer*>& layers, const std::vector<OutputLayer*>& outputs,
                const GraphRules& rules, bool bias, std::string* error) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] == nullptr) {
      return Fail("Output layer indices must be consecutive numbers starting "
                  "from 0, missing index: " + std::to_string(i),
                  error);
    }
  }
  // Layers fed, directly or not, by one that changes the number of frames.
  std::unordered_set<const Layer*> resampled;
  // The layers come in spec order, not sorted, so one sweep may visit a layer before its source is
  // marked. If a stacking layer feeds a, a feeds b, and the order is b, a, the first sweep marks
  // a, the second b, and the third finds nothing and stops. Each repeated sweep has marked at
  // least one more layer, so the loop ends even on a graph with cycles.
  bool grew = true;
  while (grew) {
    grew = false;
    for (const Layer* layer : layers) {
      // A frame changer is not in this set by itself; it enters only when something upstream of it
      // changes the frame count. Its own inputs still arrive at the original rate.
      if (resampled.count(layer) != 0) continue;
      for (const Layer::Connection& connection : layer->in_connections()) {
        const Layer* source = std::get<0>(connection);
        if (rules.frame_changers.count(source) != 0 || resampled.count(source) != 0) {
          resampled.insert(layer);
          grew = true;
          break;
        }
      }
    }
  }
  for (const Layer* layer : layers) {
    const auto kind = rules.kinds.find(layer);
    if (kind == rules.kinds.end()) continue;  // the bias layer
    const LayerKind& k = *kind->second;
    const std::string what = "layer " + layer->name() + " (" + k.name + ")";
    int inputs = 0;
    bool takes_bias = false;
    for (const Layer::Connection& connection : layer->in_connections()) {
      // Having no entry in `kinds` is what identifies the bias as a source, so each layer made
      // from the spec must be registered there by Build.
      if (rules.kinds.count(std::get<0>(connection)) != 0) {
        ++inputs;
      } else {
        takes_bias = true;
      }
    }
    if (inputs < k.min_inputs || inputs > k.max_inputs) {
      // An exact count is worded as such, otherwise only the minimum is given. That is enough for
      // the present tables, where a row either has equal bounds or no upper bound.
      const std::string wanted =
          k.min_inputs == k.max_inputs ? std::to_string(k.min_inputs)
                                       : "at least " + std::to_string(k.min_inputs);
      return Fail(what + " has " + std::to_string(inputs) + " inputs, its kind needs " +
                      wanted,
                  error);
    }
    for (const Layer::Connection& connection : layer->in_connections()) {
      const Layer* source = std::get<0>(connection);
      const int width = source->num_output_units(std::get<1>(connection));
      // Without weights in between nothing adapts the width, so 40 units feeding a layer whose
      // input is 39 wide must be refused here. Each connection has to match on its own; widths are
      // not added up.
      if (k.raw_inputs && rules.kinds.count(source) != 0 && width != layer->num_input_units()) {
        return Fail(what + " reads " + source->name() + " as it is, " + std::to_string(width) +
                        " units wide, but its input is " +
                        std::to_string(layer->num_input_units()),
                    error);
      }
    }
    if (!k.feeds_others && !layer->out_connections().empty()) {
      return Fail(what + " feeds another layer, which its kind cannot", error);
    }
    // The bias gives one value per frame of the network input, so its frames would not line up
    // with those of a resampled layer. With the bias off, such a layer is accepted.
    if (bias && takes_bias && resampled.count(layer) != 0) {
      return Fail(what + " takes the bias but reads frames of another rate (after a "
                  "stacking or pooling layer that changes their number)",
                  error);
    }
  }
  return true;
}

}  // namespace

// Decided from the spec alone, without building anything. A spec passes when it has no backward
// layer, no clock period other than 1 and only input, LSTM, recurrent, dropout, plain and plain
// output layers; an empty spec passes too.
bool IsCausal(const ArchitectureSpec& spec) {
  for (const LayerSpec& layer : spec.layer()) {
    if (layer.backwards() || layer.clock_period() != 1) return false;
    if (layer.HasExtension(OutputLayerSpec::ext)) {
      const OutputLayerSpec& output = layer.GetExtension(OutputLayerSpec::ext);
      if (output.HasExtension(MultiDistributionLayerSpec::ext) ||
          output.HasExtension(CTCLayerSpec::ext) || output.HasExtension(AlignerLayerSpec::ext) ||
          output.HasExtension(RecurrentOutputLayerSpec::ext)) {
        return false;
      }
      // A plain output layer is accepted here. The extensions tested below are not looked at for
      // it, which agrees with KindOf, where the output row comes before those kinds.
      continue;
    }
    if (layer.HasExtension(ContextLayerSpec::ext) ||
        layer.HasExtension(ConvolutionLayerSpec::ext) ||
        layer.HasExtension(RegressionLayerSpec::ext) ||
        layer.HasExtension(PoolingLayerSpec::ext) ||
        layer.HasExtension(StackingLayerSpec::ext)) {
      return false;
    }
  }
  return true;
}

// Takes a read-only model and builds with the flag set. A spec or model that Build refuses ends
// the process through LOG(FATAL), so use CreateChecked where the caller wants to handle a refusal.
std::unique_ptr<NeuralNetwork> NeuralNetwork::Create(
    const ArchitectureSpec& spec, const Model* model) {
  std::unique_ptr<NeuralNetwork> nn(new NeuralNetwork(model));
  nn->BuildArchitecture(spec, true);
  return nn;
}

std::unique_ptr<NeuralNetwork> NeuralNetwork::Create(
    const ArchitectureSpec& spec, Model* model, bool build_flag) {
  std::unique_ptr<NeuralNetwork> nn(new NeuralNetwork(model));
  nn->BuildArchitecture(spec, build_flag);
  return nn;
}

std::unique_ptr<NeuralNetwork> NeuralNetwork::CreateChecked(
    const ArchitectureSpec& spec, const Model* model, std::string* error) {
  std::unique_ptr<NeuralNetwork> nn(new NeuralNetwork(model));
  // Build writes its message through the pointer without testing it, while `error` may be null
  // here. The local string takes the message in either case, so it can also be logged.
  std::string text;
  if (nn->Build(spec, true, &text)) return nn;
  LOG(ERROR) << "Cannot build the network: " << text;
  if (error != nullptr) *error = text;
  // The partly built network is destroyed on the way out, so a caller sees either a completely
  // checked network or null.
  return nullptr;
}

// Same contract as the read-only form, but the model is writable and the caller chooses the build
// flag, which decides what happens to connections without a target and is passed on to dropout
// layers.
std::unique_ptr<NeuralNetwork> NeuralNetwork::CreateChecked(
    const ArchitectureSpec& spec, Model* model, bool build_flag,
    std::string* error) {
  std::unique_ptr<NeuralNetwork> nn(new NeuralNetwork(model));
  std::string text;
  if (nn->Build(spec, build_flag, &text)) return nn;
  LOG(ERROR) << "Cannot build the network: " << text;
  if (error != nullptr) *error = text;
  return nullptr;
}

void NeuralNetwork::BuildArchitecture(const ArchitectureSpec& spec,
                                      bool build_flag) {
  std::string error;
  if (!Build(spec, build_flag, &error)) LOG(FATAL) << error;
}

// Works in a fixed order: make all layers, connect them by name, attach the bias, compare the
// weights, freeze connections, then sort and check the graph. Connections may name layers in any
// order because every layer exists by then. The first problem stops the build and leaves the
// network unfinished.
bool NeuralNetwork::Build(const ArchitectureSpec& spec, bool build_flag,
                          std::string* error) {
  std::unordered_set<const Layer*> without_bias;
  GraphRules rules;
  for (const LayerSpec& layer_spec : spec.layer()) {
    if (!CheckName(layer_spec.name(), "name", error)) return false;
    if (layer_spec.has_shared_name() &&
        !CheckName(layer_spec.shared_name(), "shared_name", error)) {
      return false;
    }
    // Layers size their sequences when they are made, before any weight is
    // looked at: a size no model could hold is refused first.
    const int recurrent_units =
        layer_spec.HasExtension(LSTMLayerSpec::ext)
            ? layer_spec.GetExtension(LSTMLayerSpec::ext).num_recurrent_units()
            : 0;
    if (layer_spec.num_units() > kMaxUnits || recurrent_units > kMaxUnits) {
      return Fail("layer " + layer_spec.name() + " has more than " +
                      std::to_string(kMaxUnits) + " units",
                  error);
    }
    const LayerKind& kind = KindOf(kLayerKinds, layer_spec);
    // Comparing the maker is how an output layer is recognised. The test also justifies the cast
    // to OutputLayer further down, so every row using MakeOutput must produce an OutputLayer.
    const bool output = kind.make == MakeOutput;
    const char* kind_name =
        output ? KindOf(kOutputKinds, layer_spec).name : kind.name;
    Layer* layer = kind.make == nullptr
                       ? nullptr
                       : kind.make(layer_spec, this, build_flag);
    if (layer == nullptr) {
      return Fail(std::string("layer ") + layer_spec.name() + ": the " +
                      kind_name + " layer kind is not supported",
                  error);
    }
    // The layer joins layers_ before it is examined, so the early returns below do not drop the
    // pointer.
    if (!AddLayer(layer, error)) return false;
    // Read straight after the layer is made, so that the message names the layer whose parameters
    // were refused. Connect does the same after each connection.
    if (!parameter_refusal_.empty()) {
      return Fail("layer " + layer_spec.name() + ": " + parameter_refusal_, error);
    }
    if (!layer->valid()) {
      return Fail("layer " + layer_spec.name() + " (" + kind_name +
                      ") is refused by its spec: " + layer->refusal(),
                  error);
    }
    // For output layers this flag comes from the "output" row of kLayerKinds, not from the row of
    // the particular output kind.
    if (!kind.bias) without_bias.insert(layer);
    rules.kinds[layer] = output ? &KindOf(kOutputKinds, layer_spec) : &kind;
    if (ChangesFrames(layer_spec)) rules.frame_changers.insert(layer);
    // The blank index is kept once per network. With several CTC or aligner layers, the last one
    // in the spec decides.
    if (const CTCLayer* ctc = dynamic_cast<const CTCLayer*>(layer)) {
      ctc_blank_index_ = ctc->blank_index();
    } else if (const AlignerLayer* aligner =
                   dynamic_cast<const AlignerLayer*>(layer)) {
      ctc_blank_index_ = aligner->blank_index();
    }
    // emplace leaves the first layer in place and reports false for a repeated name. Names must be
    // unique because connections find their ends through this map.
    if (!layers_by_name_.emplace(layer_spec.name(), layer).second) {
      return Fail(
          "Check failed: InsertIfNotPresent(collection, key, data) duplicate "
          "key: " + layer_spec.name(),
          error);
    }
    if (kind.make == Make<InputLayer>) {
      if (!SetInputLayer(static_cast<InputLayer*>(layer), error)) return false;
    } else if (output) {
      if (!SetOutputLayer(static_cast<OutputLayer*>(layer), error)) {
        return false;
      }
    }
  }
  for (const ConnectionSpec& connection : spec.connection()) {
    // A connection may leave out its target; it is passed over when the build flag is false. With
    // the flag set it goes on to the name lookup like any other.
    if (connection.to().empty() && !build_flag) continue;
    if (connection.from().find('_') != std::string::npos) {
      return Fail(
          "Check failed: connection_spec.from().find('_') == "
          "std::string::npos (" + connection.from() + ")",
          error);
    }
    if (connection.to().find('_') != std::string::npos) {
      return Fail(
          "Check failed: connection_spec.to().find('_') == std::string::npos "
          "(" + connection.to() + ")",
          error);
    }
    // A bare layer name selects the default endpoint, so "a" to "b" joins the default output of a
    // to the default input of b.
    const auto from = SplitEndpoint(connection.from(),
                                    Layer::kDefaultOutputEndpoint);
    const auto to = SplitEndpoint(connection.to(), Layer::kDefaultInputEndpoint);
    auto source = layers_by_name_.find(from.first);
    if (source == layers_by_name_.end()) {
      return Fail(KeyNotFound(from.first), error);
    }
    auto target = layers_by_name_.find(to.first);
    if (target == layers_by_name_.end()) {
      return Fail(KeyNotFound(to.first), error);
    }
    if (!Connect(source->second, from.second, target->second, to.second,
                 error)) {
      return false;
    }
  }
  // Added after the spec's own connections, so the bias comes last among the inputs of each layer
  // it feeds. It never enters layers_by_name_ or rules.kinds, and CheckGraph relies on the latter.
  if (spec.bias()) {
    LayerSpec bias_spec;
    bias_spec.set_name("bias");
    bias_spec.set_num_units(1);
    BiasLayer* bias = new BiasLayer(bias_spec, this);
    bias->ResetForNewSequence(0);
    // Holds the bias layer until AddLayer receives it, since a failed Connect leaves the function
    // before that.
    std::unique_ptr<BiasLayer> owned(bias);
    const std::vector<Layer*> targets = layers_;
    for (Layer* layer : targets) {
      // Kinds whose row has no bias, such as input, context or pooling layers, are passed over.
      if (without_bias.count(layer) != 0) continue;
      if (!Connect(bias, Layer::kDefaultOutputEndpoint, layer,
                   Layer::kDefaultInputEndpoint, error)) {
        return false;
      }
    }
    if (!AddLayer(owned.release(), error)) return false;
  }
  // Has to wait until the last connection, the bias included, has been made, because it walks the
  // connections of every layer.
  if (!CheckWeights(error)) return false;
  if (!MaybeFreezeConnections(spec, error)) return false;
  // Added after CheckWeights, which looks only at layer and connection weights, so a model without
  // this entry is not refused for lacking it.
  AddParam(Model::kTrainingTimeStepString, Matrix::Zero(1, 1));
  // Finalize goes first, so a cycle or a missing input index is reported before any breach of the
  // kind rules.
  return Finalize(error) && CheckGraph(layers_, output_layers_, rules, spec.bias(), error);
}

bool NeuralNetwork::AddLayer(Layer* layer, std::string*) {
  layers_.push_back(layer);
  return true;
}

bool NeuralNetwork::SetInputLayer(InputLayer* layer, std::string* error) {
  return PlaceAtIndex(layer, "input", "input_layers_", &input_layers_, error);
}

bool NeuralNetwork::SetOutputLayer(OutputLayer* layer, std::string* error) {
  return PlaceAtIndex(layer, "output", "output_layers_", &output_layers_, error);
}

// Joins two endpoints and records the link on both layers. Both endpoints are tested before
// anything is recorded, so an unknown one leaves the two layers unchanged.
bool NeuralNetwork::Connect(Layer* source, const std::string& source_endpoint,
                            Layer* target, const std::string& target_endpoint,
                            std::string* error) {
  if (!source->HasOutputEndpoint(source_endpoint)) {
    return Fail("Unknown endpoint: " + source_endpoint + " (output of layer " +
                    source->name() + ")",
                error);
  }
  if (!target->HasInputEndpoint(target_endpoint)) {
    return Fail("Unknown endpoint: " + target_endpoint + " (input of layer " +
                    target->name() + ")",
                error);
  }
  // The two records mirror each other: each holds the other layer, then that layer's endpoint,
  // then the endpoint on the layer keeping the record. Code that turns one into the other must
  // swap the last two parts.
  source->AddOutConnection(
      Layer::Connection(target, target_endpoint, source_endpoint));
  target->AddInConnection(
      Layer::Connection(source, source_endpoint, target_endpoint));
  // Without a writable model nothing is created here, and CheckWeights later requires the weights
  // to be in the model already.
  if (model_ != nullptr) {
    target->AddConnectionParameters(source, source_endpoint, target_endpoint);
    if (!parameter_refusal_.empty()) {
      return Fail("the connection " + source->name() + " -> " + target->name() + ": " +
                      parameter_refusal_,
                  error);
    }
  }
  return true;
}

bool NeuralNetwork::CheckWeights(std::string* error) const {
  CHECK(const_model_ != nullptr);
  // Looks up one weight and compares its shape. The presence test comes first so that a missing
  // weight gives a message of its own and const_param is asked only for names the model has.
  auto check = [&](const std::string& name, int rows, int cols) {
    if (!const_model_->HasParam(name)) {
      return Fail("the model lacks the weight " + name, error);
    }
    const Matrix& w = const_model_->const_param(name);
    if (w.rows() != rows || w.cols() != cols) {
      return Fail("the weight " + name + " is " + std::to_string(w.rows()) +
                      "x" + std::to_string(w.cols()) + ", the network needs " +
                      std::to_string(rows) + "x" + std::to_string(cols),
                  error);
    }
    return true;
  };
  for (const Layer* layer : layers_) {
    for (const Layer::ParameterShape& shape : layer->InternalParameterShapes()) {
      if (!check(shape.name, shape.rows, shape.cols)) return false;
    }
    for (const Layer::Connection& connection : layer->in_connections()) {
      const Layer* source = std::get<0>(connection);
      const std::string& source_endpoint = std::get<1>(connection);
      // A weight has one row per input unit of the target and one column per output unit of the
      // source: 3 units feeding a layer with 4 inputs need a 4x3 matrix.
      if (!check(Layer::ConnectionName(source, source_endpoint, layer,
                                       std::get<2>(connection)),
                 layer->num_input_units(),
                 source->num_output_units(source_endpoint))) {
        return false;
      }
    }
  }
  return true;
}

// Marks the weights of connections with constant_weights as frozen. It resolves the names again
// from the spec, so it must run after the layers and their parameters exist.
bool NeuralNetwork::MaybeFreezeConnections(const ArchitectureSpec& spec,
                                           std::string* error) {
  for (const ConnectionSpec& connection : spec.connection()) {
    if (!connection.constant_weights()) continue;
    const auto from = SplitEndpoint(connection.from(),
                                    Layer::kDefaultOutputEndpoint);
    const auto to = SplitEndpoint(connection.to(), Layer::kDefaultInputEndpoint);
    auto source = layers_by_name_.find(from.first);
    if (source == layers_by_name_.end()) {
      return Fail(KeyNotFound(from.first), error);
    }
    auto target = layers_by_name_.find(to.first);
    if (target == layers_by_name_.end()) {
      return Fail(KeyNotFound(to.first), error);
    }
    std::vector<std::string> names;
    // A connection to the default input may stand for several parameters, so the target layer
    // lists them. Any other input endpoint has the single weight named after the connection.
    if (to.second == Layer::kDefaultInputEndpoint) {
      const std::string name = Layer::ConnectionName(
          source->second, from.second, target->second, to.second);
      if (!HasParam(name)) {
        return Fail("the frozen connection " + connection.from() + " -> " +
                        connection.to() + " has no weight " + name,
                    error);
      }
      names = target->second->GetConnectionParameters(source->second,
                                                      from.second);
    } else {
      names.push_back(Layer::ConnectionName(source->second, from.second,
                                            target->second, to.second));
    }
    for (const std::string& name : names) {
      AddFrozenWeight(name);
      if (spec.bias()) {
        // The bias weight shares the part of the name up to the first underscore: "a_b" leads to
        // "a_bias", and a name without an underscore to plain "bias".
        const size_t underscore = name.find('_');
        const std::string bias = underscore == std::string::npos
                                     ? "bias"
                                     : name.substr(0, underscore + 1) + "bias";
        // Not every target has a bias weight, as some kinds take no bias, so its absence is no
        // error.
        if (HasParam(bias)) AddFrozenWeight(bias);
      }
    }
  }
  return true;
}

// Orders the layers so that each comes after all its sources. It starts from the layers without
// inputs and releases a layer once its last incoming connection has been accounted for; the
// forward and backward passes depend on this order.
bool NeuralNetwork::TopologicalSort(std::string* error) {
  std::unordered_map<const Layer*, size_t> incoming;
  std::deque<Layer*> queue;
  for (Layer* layer : layers_) {
    if (!incoming.emplace(layer, layer->in_connections().size()).second) {
      return Fail(
          "Check failed: InsertIfNotPresent(collection, key, data) duplicate "
          "key: " + layer->name(),
          error);
    }
    if (layer->in_connections().empty()) queue.push_back(layer);
  }
  // Makes a repeated call start from an empty order instead of appending to the old one.
  sorted_layers_.clear();
  while (!queue.empty()) {
    Layer* layer = queue.front();
    queue.pop_front();
    sorted_layers_.push_back(layer);
    for (const Layer::Connection& connection : layer->out_connections()) {
      Layer* target = std::get<0>(connection);
      // Counts connections, not distinct sources: two connections between the same pair add 2 to
      // the count and are taken off one by one, so the target is queued exactly once.
      if (--incoming[target] == 0) queue.push_back(target);
    }
  }
  // Layers on a cycle never reach zero, nor does anything behind them. If a and b feed each other
  // and b feeds c, all three are named in the message, though c is not on the cycle.
  if (sorted_layers_.size() < layers_.size()) {
    std::string names;
    for (const Layer* layer : layers_) {
      if (incoming[layer] != 0) names += (names.empty() ? "" : ", ") + layer->name();
    }
    return Fail("layers on a cycle (or fed by one) would never be computed: " +
                    names,
                error);
  }
  return true;
}

bool NeuralNetwork::Finalize(std::string* error) {
  if (!TopologicalSort(error)) return false;
  // Layers keep the address of the network's own vector. SetInput refills that vector in place, so
  // they see the new flags without being told again.
  for (Layer* layer : layers_) layer->set_step_flags(&step_flags_);
  if (input_layers_.empty()) {
    return Fail("Check failed: !input_layers_.empty()", error);
  }
  // Gaps left by PlaceAtIndex show up here: inputs with indices 0 and 2 leave entry 1 null. The
  // operations on inputs use these entries without a null test.
  for (size_t i = 0; i < input_layers_.size(); ++i) {
    if (input_layers_[i] == nullptr) {
      return Fail(
          "Check failed: input_layers_[i] != nullptr Input layer indices must "
          "be consecutive numbers starting from 0, missing index: " +
              std::to_string(i),
          error);
    }
  }
  return true;
}

// The name must exist, as FindOrDie does not return otherwise. The bias layer that Build adds is
// not in this map and cannot be reached this way.
const Layer& NeuralNetwork::layer(const std::string& name) const {
  return *internal::FindOrDie(layers_by_name_, name);
}

Layer* NeuralNetwork::mutable_layer(const std::string& name) {
  return internal::FindOrDie(layers_by_name_, name);
}

}  // namespace lstm_portable
