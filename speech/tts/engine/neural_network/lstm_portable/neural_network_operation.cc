// Running a built network: inputs and targets, the passes over the sorted
// layers, and the outputs.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {

namespace {

// A network whose outputs have gaps (output indices need not be
// consecutive) has null entries; the operations over every output layer
// skip them, the operations on one index require it.
OutputLayer* OutputAt(const std::vector<OutputLayer*>& layers, int index) {
  // The sign is tested before the cast, since a negative index would otherwise become a large
  // unsigned number. Failing either check ends the process.
  CHECK(index >= 0 && static_cast<size_t>(index) < layers.size())
      << " output index " << index << " of " << layers.size();
  CHECK(layers[index] != nullptr) << " no output layer of index " << index;
  return layers[index];
}

}  // namespace

void NeuralNetwork::SetInput(const Matrix& input) {
  CHECK(!input_layers_.empty());
  // Has one flag per column, that is per frame. The layers hold the address of this vector from
  // Finalize, so it is refilled, not replaced by another object.
  step_flags_.assign(static_cast<size_t>(input.cols()), false);
  for (Eigen::Index j = 0; j < input.cols(); ++j) {
    // A flag is true when every value of the frame is exactly zero; one nonzero value, however
    // small, clears it.
    step_flags_[j] = (input.col(j).array() == 0.0f).all();
  }
  input_layers_[0]->SetOutput(Layer::kDefaultOutputEndpoint, input);
}

void NeuralNetwork::SetInput(const SparseMatrix& input) {
  CHECK(!input_layers_.empty());
  // Starts from true, the reverse of the dense form, because a frame without stored entries is all
  // zero and the loop below would never visit it.
  step_flags_.assign(static_cast<size_t>(input.cols()), true);
  for (int j = 0; j < input.outerSize(); ++j) {
    for (SparseMatrix::InnerIterator entry(input, j); entry; ++entry) {
      // Sparse matrices can store explicit zeros, so the value is tested and not merely the
      // presence of an entry. Both forms thus flag the same frames for the same data. Using the
      // outer index as the frame relies on column-major storage.
      if (entry.value() != 0.0f) step_flags_[j] = false;
    }
  }
  input_layers_[0]->SetSparseOutput(Layer::kDefaultOutputEndpoint, input);
}

// Takes one matrix per input layer, in index order, and the counts must agree. Unlike the
// single-matrix forms it does not touch step_flags_.
void NeuralNetwork::SetInput(const std::vector<Matrix>& inputs) {
  CHECK_EQ(input_layers_.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    input_layers_[i]->SetOutput(Layer::kDefaultOutputEndpoint, inputs[i]);
  }
}

void NeuralNetwork::SetInput(const std::vector<SparseMatrix>& inputs) {
  CHECK_EQ(input_layers_.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    input_layers_[i]->SetSparseOutput(Layer::kDefaultOutputEndpoint,
                                      inputs[i]);
  }
}

void NeuralNetwork::SetTarget(const Matrix& target) {
  OutputAt(output_layers_, 0)->SetDenseTarget(target);
}

void NeuralNetwork::SetTarget(const SparseMatrix& target) {
  OutputAt(output_layers_, 0)->SetSparseTarget(target);
}

// Needs as many targets as there are output slots, and each slot must hold a layer, since OutputAt
// refuses a null one.
void NeuralNetwork::SetTarget(const std::vector<Matrix>& targets) {
  CHECK_EQ(output_layers_.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    OutputAt(output_layers_, static_cast<int>(i))->SetDenseTarget(targets[i]);
  }
}

void NeuralNetwork::SetTarget(const std::vector<SparseMatrix>& targets) {
  CHECK_EQ(output_layers_.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    OutputAt(output_layers_, static_cast<int>(i))->SetSparseTarget(targets[i]);
  }
}

void NeuralNetwork::SetOutputGradients(const SparseMatrix& gradients) {
  OutputAt(output_layers_, 0)->SetOutputGradients(gradients);
}

void NeuralNetwork::SetOutputGradients(const SparseMatrix& gradients,
                                       int index) {
  OutputAt(output_layers_, index)->SetOutputGradients(gradients);
}

// The sorted order guarantees that the outputs a layer reads have been computed earlier in the
// same pass.
void NeuralNetwork::ForwardPass() {
  for (Layer* layer : sorted_layers_) layer->ForwardPass();
}

// Computes everything except output layer 0. That layer is the one PopulateScoringScratchpad and
// ComputeScore work on, so a caller can score chosen units instead of computing the whole output.
// With no output layers `skipped` is null and matches nothing, so every layer runs.
void NeuralNetwork::ScoringPass() {
  const Layer* skipped =
      output_layers_.empty() ? nullptr : output_layers_[0];
  for (Layer* layer : sorted_layers_) {
    if (layer != skipped) layer->ForwardPass();
  }
}

void NeuralNetwork::BackwardPass() {
  // Runs against the sorted order, so a layer is reached after all the layers it feeds.
  for (auto it = sorted_layers_.rbegin(); it != sorted_layers_.rend(); ++it) {
    (*it)->BackwardPass();
  }
}

void NeuralNetwork::UpdateModel() {
  for (Layer* layer : sorted_layers_) layer->UpdateWeights();
}

void NeuralNetwork::UpdateSequence(int batch_index, bool reset) {
  for (Layer* layer : sorted_layers_) layer->UpdateSequence(batch_index, reset);
}

void NeuralNetwork::ResetForNewSequence(int length) {
  for (Layer* layer : sorted_layers_) layer->ResetForNewSequence(length);
}

// Changes to a new chunk length without losing what the layers carry over. The state has to be
// read before ResetForNewSequence and put back after it, layer by layer; a length of zero or less
// ends the process.
void NeuralNetwork::ContinueSequence(int length) {
  CHECK_GT(length, 0);
  for (Layer* layer : sorted_layers_) {
    std::map<std::string, Matrix> state;
    layer->GetState(&state);
    layer->ResetForNewSequence(length);
    layer->SetState(state);
  }
}

void NeuralNetwork::DeactivateNonTargets() {
  for (OutputLayer* layer : output_layers_) {
    if (layer != nullptr) layer->DeactivateNonTargets();
  }
}

Oneof NeuralNetwork::Output() const { return Output(0); }

Oneof NeuralNetwork::Output(int index) const {
  return OutputAt(output_layers_, index)->Output(Layer::kDefaultOutputEndpoint);
}

Matrix NeuralNetwork::DenseOutput() const { return Output().ToDense(); }

Matrix NeuralNetwork::DenseOutput(const std::string& name) const {
  return DenseOutput(name, Layer::kDefaultOutputEndpoint);
}

// Searches layers_ and not the name map, so the bias layer can be read too. The search runs to the
// end and the last match counts: the bias is appended last, so it wins over a spec layer also
// named "bias".
Matrix NeuralNetwork::DenseOutput(const std::string& name,
                                  const std::string& endpoint) const {
  const Layer* layer = nullptr;
  for (const Layer* candidate : layers_) {
    if (candidate->name() == name) layer = candidate;
  }
  CHECK(layer != nullptr) << "Cannot find a layer with the name: " << name;
  return layer->Output(endpoint).ToDense();
}

SparseMatrix NeuralNetwork::SparseOutput() const { return Output().ToSparse(); }

int NeuralNetwork::input_dimension(int index) const {
  // The cast also catches negative indices: -1 becomes the largest size_t and fails the
  // comparison.
  CHECK_LT(static_cast<size_t>(index), input_layers_.size());
  return input_layers_[index]->num_input_units();
}

int NeuralNetwork::output_dimension(int index) const {
  CHECK_LT(static_cast<size_t>(index), output_layers_.size());
  return OutputAt(output_layers_, index)
      ->num_output_units(Layer::kDefaultOutputEndpoint);
}

// The unsigned index is narrowed to int for OutputAt, which does the range and null checks.
std::pair<int, int> NeuralNetwork::NumLabelErrors(unsigned index) {
  return OutputAt(output_layers_, static_cast<int>(index))->NumLabelErrors();
}

std::pair<int, int> NeuralNetwork::NumGraphemeWordErrors(int index) {
  return OutputAt(output_layers_, index)->NumGraphemeWordErrors();
}

std::pair<int, int> NeuralNetwork::NumFalsePositives() { return {0, 0}; }

std::pair<int, int> NeuralNetwork::NumFalseNegatives() { return {0, 0}; }

// Adds the metric over all output layers; with none the result is 0.
float NeuralNetwork::CalculateMultiDistributionMetric() {
  float sum = 0.0f;
  for (const OutputLayer* layer : output_layers_) {
    if (layer != nullptr) sum += layer->CalculateMultiDistributionMetric();
  }
  return sum;
}

float NeuralNetwork::CalculateLogLikelihood(unsigned index) {
  return OutputAt(output_layers_, static_cast<int>(index))
      ->CalculateLogLikelihood();
}

std::vector<std::pair<int, bool>> NeuralNetwork::GetTargetsHits(
    unsigned index) {
  return OutputAt(output_layers_, static_cast<int>(index))->GetTargetsHits();
}

float NeuralNetwork::ComputeScore(int unit, ScoringScratchpad* scratchpad) {
  return OutputAt(output_layers_, 0)->ComputeScore(unit, scratchpad);
}

void NeuralNetwork::PopulateScoringScratchpad(ScoringScratchpad* scratchpad) {
  OutputAt(output_layers_, 0)->PopulateScoringScratchpad(scratchpad);
}

void NeuralNetwork::RequestNecessaryParameters(
    const std::vector<SparseMatrix>* inputs,
    const std::vector<SparseMatrix>* targets) {
  RequestNecessaryParametersInternal(inputs, targets);
}

// Dense inputs name no particular entries, so null stands in for them and only the sparse side is
// passed on. The two overloads below follow the same pattern.
void NeuralNetwork::RequestNecessaryParameters(
    const std::vector<Matrix>*, const std::vector<SparseMatrix>* targets) {
  RequestNecessaryParametersInternal(nullptr, targets);
}

void NeuralNetwork::RequestNecessaryParameters(
    const std::vector<SparseMatrix>* inputs, const std::vector<Matrix>*) {
  RequestNecessaryParametersInternal(inputs, nullptr);
}

void NeuralNetwork::RequestNecessaryParameters(const std::vector<Matrix>*,
                                               const std::vector<Matrix>*) {
  RequestNecessaryParametersInternal(nullptr, nullptr);
}

// Tells every layer which sparse data will reach it, so that it can request the parameters it
// needs. Null for either argument means no sparse data on that side.
void NeuralNetwork::RequestNecessaryParametersInternal(
    const std::vector<SparseMatrix>* inputs,
    const std::vector<SparseMatrix>* targets) {
  std::map<const Layer*, std::map<Layer::Connection, const SparseMatrix*>> fed;
  if (inputs != nullptr) {
    CHECK_EQ(inputs->size(), input_layers_.size());
    for (size_t i = 0; i < input_layers_.size(); ++i) {
      for (const Layer::Connection& out : input_layers_[i]->out_connections()) {
        // An outgoing record holds target, target endpoint, source endpoint. The last two are
        // swapped to build the key, which then equals the record the target keeps among its
        // in-connections.
        fed[std::get<0>(out)][Layer::Connection(
            input_layers_[i], std::get<2>(out), std::get<1>(out))] =
            &(*inputs)[i];
      }
    }
  }
  // One shared empty map for the layers that no input layer feeds directly.
  const std::map<Layer::Connection, const SparseMatrix*> none;
  for (Layer* layer : layers_) {
    const SparseMatrix* target = nullptr;
    if (targets != nullptr) {
      // Unlike the inputs, the targets need not match the output layers in number; a layer without
      // a target gets null, as do all layers that are not outputs.
      for (size_t j = 0; j < output_layers_.size() && j < targets->size();
           ++j) {
        if (output_layers_[j] == layer) target = &(*targets)[j];
      }
    }
    auto it = fed.find(layer);
    layer->RequestParameters(it == fed.end() ? none : it->second, target);
  }
}

}  // namespace lstm_portable
