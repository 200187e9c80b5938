/*
 * Checks that a layer-graph model is a single chain from its input layer to its output layer, then
 * rewrites it in the CPU network's package. ConvertToCpuChain first sorts the layers by kind, then
 * turns the connections into maps and walks them from the input, and last writes layers,
 * connections, matrices and statistics in chain order. Options that have no counterpart in the
 * result are refused instead of dropped, since the output would otherwise predict something else.
 * `out` is untouched until the architecture has passed; a failure after that leaves it partly
 * filled.
 */
#include "tools/lstm_to_cpu_chain/cpu_chain_conversion.h"

#include <map>
#include <vector>

namespace lstm_to_cpu_chain {
namespace {

using lstm_portable::LayerSpec;

// Copies a message between the two packages, which share field numbers.
template <typename To, typename From>
bool Copy(const From& from, To* to) {
  // Goes through the wire format, which carries field numbers and not type names, so a message of
  // one package parses as its twin in the other. False means that the bytes do not parse as `To`.
  return to->ParseFromString(from.SerializeAsString());
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The converted layer records none of these LSTM activations, so a model with others would turn
// silently into a different network if it were let through.
bool CheckLstm(const LayerSpec& layer, std::string* error) {
  const lstm_portable::LSTMLayerSpec& l = layer.GetExtension(lstm_portable::LSTMLayerSpec::ext);
  if (l.gate_activation() != lstm_portable::ACTIVATION_LOGISTIC ||
      l.cell_input_activation() != lstm_portable::ACTIVATION_TANH ||
      l.cell_output_activation() != lstm_portable::ACTIVATION_TANH ||
      l.projection_activation() != lstm_portable::ACTIVATION_LINEAR) {
    *error = "LSTM layer " + Quoted(layer.name()) +
             " has other activations than logistic gates, tanh cells and a linear projection";
    return false;
  }
  // Clocking and direction are not carried over either. A negative num_recurrent_units has to stop
  // here because the later tests ask only for "> 0" and would take it for a layer without
  // projection.
  if (layer.clock_period() != 1 || layer.backwards() || l.num_recurrent_units() < 0) {
    *error = "LSTM layer " + Quoted(layer.name()) + " is clocked, backwards or misshapen";
    return false;
  }
  return true;
}

}  // namespace

bool ConvertToCpuChain(const lstm_portable::SerializedModel& in, lstm::SerializedModel* out,
                       std::string* error) {
  const lstm_portable::ArchitectureSpec& arch = in.neural_network();
  if (!arch.bias()) {
    *error = "the chain needs biases (bias is false)";
    return false;
  }
  // These options are not written to the result, so only the values that leave them without effect
  // are accepted.
  if (arch.output_delay() != 0 || arch.left_window_size() != 0 ||
      arch.average_window_size() != 0 || arch.time_step() != 1) {
    *error = "the chain has no output delay, windows or time step";
    return false;
  }
  std::map<std::string, const LayerSpec*> layers;
  const LayerSpec* input = nullptr;
  const LayerSpec* output = nullptr;
  for (const LayerSpec& layer : arch.layer()) {
    // Connections refer to layers by name, so a name must stand for one layer. The map points into
    // `in` and copies nothing.
    if (!layers.emplace(layer.name(), &layer).second) {
      *error = "two layers are named " + Quoted(layer.name());
      return false;
    }
    if (layer.HasExtension(lstm_portable::InputLayerSpec::ext)) {
      if (input != nullptr) {
        *error = "the chain has one input layer";
        return false;
      }
      input = &layer;
    } else if (layer.HasExtension(lstm_portable::OutputLayerSpec::ext)) {
      if (output != nullptr) {
        *error = "the chain has one output layer";
        return false;
      }
      const auto& spec = layer.GetExtension(lstm_portable::OutputLayerSpec::ext);
      if (layer.activation() != lstm_portable::ACTIVATION_LINEAR || spec.index() != 0) {
        *error = "output layer " + Quoted(layer.name()) + " must be linear";
        return false;
      }
      // ListFields returns just the fields that are set, extensions among them. Plain settings
      // such as loss_function therefore pass, while an extension set inside the output spec marks
      // another kind of output and is refused.
      std::vector<const google::protobuf::FieldDescriptor*> extensions;
      spec.GetReflection()->ListFields(spec, &extensions);
      for (const auto* field : extensions) {
        if (field->is_extension()) {
          *error = "output layer " + Quoted(layer.name()) + " is a " +
                   field->message_type()->name() + "; the chain's output is dense";
          return false;
        }
      }
      output = &layer;
    } else if (layer.HasExtension(lstm_portable::LSTMLayerSpec::ext)) {
      if (!CheckLstm(layer, error)) return false;
    } else {
      // The kind serves only the message: the type name of the extension that is set, such as
      // "RecurrentLayerSpec", or the default text when the layer has none.
      std::vector<const google::protobuf::FieldDescriptor*> fields;
      layer.GetReflection()->ListFields(layer, &fields);
      std::string kind = "layer without a kind";
      for (const auto* field : fields) {
        if (field->is_extension()) kind = field->message_type()->name();
      }
      *error = "layer " + Quoted(layer.name()) + " is a " + kind +
               "; the chain takes an input layer, LSTM layers and a linear output layer";
      return false;
    }
  }
  if (input == nullptr || output == nullptr) {
    *error = "the chain needs an input layer and an output layer";
    return false;
  }
  // The connections, from the input to the output, one after another.
  std::map<std::string, std::string> next;  // layer -> the layer it feeds
  std::map<std::string, std::string> source_of;  // layer -> its source ("h" or "h.recurrent")
  for (const lstm_portable::ConnectionSpec& c : arch.connection()) {
    // Splits "a.recurrent" into the layer "a" and the endpoint "recurrent". Without a dot, find
    // gives npos and substr keeps the whole name, so "h" yields "h" and an empty endpoint.
    const std::string from = c.from().substr(0, c.from().find('.'));
    const std::string endpoint =
        c.from().find('.') == std::string::npos ? "" : c.from().substr(c.from().find('.') + 1);
    // The two emplace calls record the connection and test it at once: the first fails when `from`
    // already feeds a layer, the second when the target already has a source. With "in" -> "h"
    // present, "in" -> "out" fails on the first. A layer thus has at most one connection each way.
    if (c.constant_weights() || c.to().find('.') != std::string::npos || layers.count(from) == 0 ||
        layers.count(c.to()) == 0 || !next.emplace(from, c.to()).second ||
        !source_of.emplace(c.to(), c.from()).second) {
      *error = "connection " + Quoted(c.from()) + " -> " + Quoted(c.to()) +
               " does not continue a chain";
      return false;
    }
    // The count test above guarantees the entry, so operator[] cannot insert a null pointer here.
    const LayerSpec& source = *layers[from];
    const bool projected =
        source.HasExtension(lstm_portable::LSTMLayerSpec::ext) &&
        source.GetExtension(lstm_portable::LSTMLayerSpec::ext).num_recurrent_units() > 0;
    // A projected LSTM passes on its projection, so its connection must name ".recurrent"; other
    // layers must be named bare.
    if (endpoint != (projected ? "recurrent" : "")) {
      *error = "connection " + Quoted(c.from()) + " -> " + Quoted(c.to()) +
               (projected ? " must leave from the projection (.recurrent)"
                          : " leaves from an endpoint the chain has not");
      return false;
    }
  }
  std::vector<const LayerSpec*> chain = {input};
  // The size test ends a walk that goes round in a circle. With the two layers "in" and "a"
  // feeding each other, the chain grows to in, a, in; its 3 entries exceed the 2 layers and the
  // model is refused.
  while (chain.back() != output) {
    auto it = next.find(chain.back()->name());
    if (it == next.end() || chain.size() > layers.size()) {
      *error = "the connections do not lead from the input layer to the output layer";
      return false;
    }
    chain.push_back(layers[it->second]);
  }
  // Layers the walk never met make the first comparison fail. The second catches a surplus
  // connection: in, h, out need 2, and an extra "out" -> "in" makes 3.
  if (chain.size() != layers.size() || next.size() != layers.size() - 1) {
    *error = "a layer lies off the chain from the input layer to the output layer";
    return false;
  }

  // The architecture in the chain's package, and the matrices it reads.
  out->Clear();
  std::map<std::string, const lstm_portable::WeightMatrix*> matrices;
  // Of two matrices with the same name the first is kept, as emplace does not overwrite.
  for (const auto& m : in.parameters().weight_matrix()) matrices.emplace(m.name(), &m);
  lstm::ArchitectureSpec* cpu = out->mutable_neural_network();
  cpu->set_bias(true);
  std::vector<std::string> needed;
  for (const LayerSpec* layer : chain) {
    lstm::LayerSpec* l = cpu->add_layer();
    l->set_name(layer->name());
    l->set_num_units(layer->num_units());
    // The input layer has no source and no weights, so it adds nothing to `needed`.
    if (layer == input) {
      l->set_activation(lstm::ACTIVATION_LINEAR);
      l->MutableExtension(lstm::InputLayerSpec::ext);
      continue;
    }
    const std::string prefix = layer->name() + "_";
    const std::string& source = source_of[layer->name()];
    // The source goes in with its endpoint: layer "b" fed by "a.recurrent" needs "b_a.recurrent"
    // and "b_bias".
    needed.push_back(prefix + source);
    needed.push_back(prefix + "bias");
    if (layer == output) {
      l->set_activation(lstm::ACTIVATION_LINEAR);
      l->MutableExtension(lstm::OutputLayerSpec::ext);
    } else {
      const auto& spec = layer->GetExtension(lstm_portable::LSTMLayerSpec::ext);
      l->set_activation(lstm::ACTIVATION_TANH);
      lstm::LSTMLayerSpec* cpu_lstm = l->MutableExtension(lstm::LSTMLayerSpec::ext);
      // The chain reads a set num_recurrent_units as the output count.
      if (spec.num_recurrent_units() > 0) {
        cpu_lstm->set_num_recurrent_units(spec.num_recurrent_units());
        needed.push_back(prefix + "w_ph");
      }
      // Written even where the source leaves it unset, so that the value in force there goes along
      // and the result does not depend on the other package's default.
      cpu_lstm->set_cell_limit(spec.cell_limit());
      for (const char* m : {"w_mh", "w_lc", "w_fc", "w_oc"}) needed.push_back(prefix + m);
    }
  }
  // Starts at 1 because chain[0] is the input, which nothing feeds.
  for (size_t k = 1; k < chain.size(); ++k) {
    lstm::ConnectionSpec* c = cpu->add_connection();
    c->set_from(source_of[chain[k]->name()]);
    c->set_to(chain[k]->name());
  }
  // Copies only what the chain reads, in chain order; other matrices of the model are left behind.
  // Shapes are not compared here.
  for (const std::string& name : needed) {
    auto it = matrices.find(name);
    if (it == matrices.end()) {
      *error = "the model has no matrix " + Quoted(name);
      return false;
    }
    if (!Copy(*it->second, out->mutable_parameters()->add_weight_matrix())) {
      *error = "matrix " + Quoted(name) + " does not copy";
      return false;
    }
  }
  // The has_ tests keep absent statistics absent: calling the mutable_ accessor alone would
  // already create an empty message in `out`.
  if ((in.has_input_mean_std_dev() &&
       !Copy(in.input_mean_std_dev(), out->mutable_input_mean_std_dev())) ||
      (in.has_output_mean_std_dev() &&
       !Copy(in.output_mean_std_dev(), out->mutable_output_mean_std_dev()))) {
    *error = "the statistics do not copy";
    return false;
  }
  return true;
}

}  // namespace lstm_to_cpu_chain
