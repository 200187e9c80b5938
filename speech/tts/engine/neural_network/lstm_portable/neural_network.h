// The layer-graph network of the LSTM models.
//
// A network is a graph of layers (layer.h) over a Model (model.h), which it
// does not own. Everything the layers and the network read or write of the
// model goes through the operations below: read-only accesses go through the
// constant model, writes and training requests through the writable model,
// which is null for a network made over a constant model. A network without
// the model an access needs ends the process ("'const_model_' Must be non
// NULL", "'model_' Must be non NULL"); AddParam does nothing without a
// writable model.
//
// Building (neural_network_build.cc) makes one layer per LayerSpec by the
// first extension it carries, connects them as the ArchitectureSpec says
// (names "layer" or "layer.endpoint"), adds the constant "bias" layer last
// and feeds it to every layer that takes a bias, freezes the connections
// marked constant, and sorts the layers topologically. The sizes are
// bounded before anything is allocated: a layer has at most
// Layer::kMaxUnits units (its output width included), a context layer
// stacks at most ContextLayer::kMaxFrames frames, and the weights of one
// model number at most Model::kMaxParameters. Every problem of the
// architecture or of the model's weights is found before anything runs:
// CreateChecked reports it as an ERROR line and returns null; Create treats
// it as a broken invariant and ends the process with the same text. Built
// over a constant model the network never adds weights: each weight it
// needs must be in the model with its shape. Built over a writable model
// (training) missing weights are drawn at random.
//
// Running (neural_network_operation.cc): per sequence ResetForNewSequence
// (length), SetInput, ForwardPass, UpdateSequence (batch index, reset),
// DenseOutput; training adds SetTarget, BackwardPass and UpdateModel. A
// causal network (IsCausal) may run a sequence in chunks: the first after
// ResetForNewSequence, each further one after UpdateSequence(0, false) and
// ContinueSequence(chunk length); its outputs are those of one run over the
// whole sequence.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_portable {

class InputLayer;
class Layer;
class OutputLayer;
class ScoringScratchpad;

// Whether the output of every layer of the architecture at a step depends
// on the inputs up to that step only: every layer is an input, plain
// output, LSTM, recurrent, dropout or plain feed-forward layer running
// forwards with a clock period of 1. Context, convolution, pooling,
// stacking and regression layers, the output kinds that search a sequence
// and backwards layers look ahead or across the sequence.
bool IsCausal(const ArchitectureSpec& spec);

class NeuralNetwork {
 public:
  // A network of the ArchitectureSpec over `model`, owned by the caller; a bad
  // architecture ends the process. `build_flag` true builds for inference
  // (dropout passes its input through).
  static std::unique_ptr<NeuralNetwork> Create(const ArchitectureSpec& spec,
                                               const Model* model);
  static std::unique_ptr<NeuralNetwork> Create(const ArchitectureSpec& spec,
                                               Model* model,
                                               bool build_flag = true);
  // The same, but a bad architecture or a missing or misshapen weight is an
  // ERROR line and null (with the text in `error` when given).
  static std::unique_ptr<NeuralNetwork> CreateChecked(
      const ArchitectureSpec& spec, const Model* model,
      std::string* error = nullptr);
  static std::unique_ptr<NeuralNetwork> CreateChecked(
      const ArchitectureSpec& spec, Model* model, bool build_flag,
      std::string* error = nullptr);

  // Over a constant model only reads are possible; over a writable one the
  // network may add and train parameters. The model outlives the network.
  explicit NeuralNetwork(const Model* model);
  explicit NeuralNetwork(Model* model);
  // Deletes the layers the network owns.
  virtual ~NeuralNetwork();
  NeuralNetwork(const NeuralNetwork&) = delete;
  NeuralNetwork& operator=(const NeuralNetwork&) = delete;

  // The model's training batch size and unroll length.
  virtual int batch_size() const;
  virtual int bptt_steps() const;
  virtual const fst::SymbolTable* input_symbol_table() const;
  virtual const fst::SymbolTable* output_symbol_table() const;
  virtual const fst::SymbolTable* secondary_output_symbol_table() const;
  virtual const std::unordered_map<std::string, float>& priors() const;
  virtual const Eigen::VectorXf& priors_vector() const;
  // The parameter of that name (writable model, constant model).
  virtual Matrix& param(const std::string& name);
  virtual const Matrix& const_param(const std::string& name) const;
  // Creates a parameter unless the model holds one of that name; nothing
  // without a writable model.
  virtual void AddParam(const std::string& name, int rows, int cols);
  virtual void AddParam(const std::string& name, const Matrix& value);
  virtual bool HasParam(const std::string& name) const;
  // Whether a parameter of rows x cols may be drawn: true when the model
  // holds the name already or stays within Model::kMaxParameters with it.
  // Otherwise false, and the first such refusal is what the build reports.
  // Layers ask before they draw, so that nothing is allocated for a weight
  // the model could never hold.
  bool AdmitParameter(const std::string& name, int64_t rows, int64_t cols);
  virtual void RequestParameter(const std::string& name);
  virtual void RequestParameterColumn(const std::string& name, int column);
  // One optimiser step on the parameter (training).
  virtual void UpdateWeight(const std::string& name, const Matrix& gradient);
  virtual const std::vector<float>& output_means() const;
  virtual const std::vector<float>& output_std_devs() const;
  virtual int64_t training_time_step() const;
  virtual const ModelSpec& model_spec() const;

  // Whether the network may add and train parameters (built over a
  // writable model).
  bool has_writable_model() const { return model_ != nullptr; }
  // Whether the parameter is frozen (never trained).
  bool ConstantWeights(const std::string& name) const;
  // Freezes a parameter (filled while building from the frozen connections).
  void AddFrozenWeight(const std::string& name);

  // Building. Build returns false with the problem in `error`, leaving a
  // network that must not be run; BuildArchitecture ends the process then.
  bool Build(const ArchitectureSpec& spec, bool build_flag,
             std::string* error);
  void BuildArchitecture(const ArchitectureSpec& spec, bool build_flag);
  // The layer registered under the name (fatal when there is none).
  const Layer& layer(const std::string& name) const;
  Layer* mutable_layer(const std::string& name);
  const std::vector<Layer*>& sorted_layers() const { return sorted_layers_; }
  const std::vector<Layer*>& layers() const { return layers_; }
  int ctc_blank_index() const { return ctc_blank_index_; }

  // Running. SetInput with one matrix sets the step flags (a column of
  // zeros is flagged) and feeds input layer 0; with a vector, input layer i
  // gets matrix i (one per input layer, a fatal check).
  void SetInput(const Matrix& input);
  void SetInput(const SparseMatrix& input);
  void SetInput(const std::vector<Matrix>& inputs);
  void SetInput(const std::vector<SparseMatrix>& inputs);
  void SetTarget(const Matrix& target);
  void SetTarget(const SparseMatrix& target);
  void SetTarget(const std::vector<Matrix>& targets);
  void SetTarget(const std::vector<SparseMatrix>& targets);
  virtual void SetOutputGradients(const SparseMatrix& gradients);
  virtual void SetOutputGradients(const SparseMatrix& gradients, int index);
  virtual void ForwardPass();
  // The forward pass without output layer 0.
  void ScoringPass();
  virtual void BackwardPass();
  virtual void UpdateModel();
  virtual void UpdateSequence(int batch_index, bool reset);
  // Every layer sized for one batch entry of `length` steps (0: the
  // model's training batch size and unroll length).
  virtual void ResetForNewSequence(int length);
  // Every layer sized for one batch entry of `length` (> 0) steps that go
  // on from the state UpdateSequence(0, false) kept: each layer's
  // recurrent state (GetState) survives the resizing.
  void ContinueSequence(int length);
  virtual void DeactivateNonTargets();
  Oneof Output() const;
  Oneof Output(int index) const;
  Matrix DenseOutput() const;
  Matrix DenseOutput(const std::string& name) const;
  Matrix DenseOutput(const std::string& name,
                     const std::string& endpoint) const;
  SparseMatrix SparseOutput() const;
  int num_input_layers() const { return static_cast<int>(input_layers_.size()); }
  int num_output_layers() const {
    return static_cast<int>(output_layers_.size());
  }
  int input_dimension(int index = 0) const;
  int output_dimension(int index = 0) const;
  const std::vector<bool>& step_flags() const { return step_flags_; }

  // Evaluation: each forwards to output layer `index` (the sum over the
  // output layers for the multi-distribution metric).
  virtual std::pair<int, int> NumLabelErrors(unsigned index);
  virtual std::pair<int, int> NumGraphemeWordErrors(int index);
  virtual std::pair<int, int> NumFalsePositives();
  virtual std::pair<int, int> NumFalseNegatives();
  virtual float CalculateMultiDistributionMetric();
  virtual float CalculateLogLikelihood(unsigned index);
  virtual std::vector<std::pair<int, bool>> GetTargetsHits(unsigned index);
  float ComputeScore(int unit, ScoringScratchpad* scratchpad);
  void PopulateScoringScratchpad(ScoringScratchpad* scratchpad);
  // Training with a store that fetches parameters on demand: asks every
  // layer for its parameters, telling it which incoming connections carry
  // the sparse inputs and its sparse target. Dense inputs and targets count
  // as absent.
  void RequestNecessaryParameters(const std::vector<SparseMatrix>* inputs,
                                  const std::vector<SparseMatrix>* targets);
  void RequestNecessaryParameters(const std::vector<Matrix>* inputs,
                                  const std::vector<SparseMatrix>* targets);
  void RequestNecessaryParameters(const std::vector<SparseMatrix>* inputs,
                                  const std::vector<Matrix>* targets);
  void RequestNecessaryParameters(const std::vector<Matrix>* inputs,
                                  const std::vector<Matrix>* targets);

  // Fields of the model's ArchitectureSpec.
  int output_delay() const;
  int left_window_size() const;
  int average_window_size() const;
  int time_step() const;
  bool bias() const;

 protected:
  void RequestNecessaryParametersInternal(
      const std::vector<SparseMatrix>* inputs,
      const std::vector<SparseMatrix>* targets);
  // Each returns false with the problem in `error`.
  bool AddLayer(Layer* layer, std::string* error);
  bool SetInputLayer(InputLayer* layer, std::string* error);
  bool SetOutputLayer(OutputLayer* layer, std::string* error);
  bool Connect(Layer* source, const std::string& source_endpoint,
               Layer* target, const std::string& target_endpoint,
               std::string* error);
  bool CheckWeights(std::string* error) const;
  bool MaybeFreezeConnections(const ArchitectureSpec& spec,
                              std::string* error);
  bool TopologicalSort(std::string* error);
  bool Finalize(std::string* error);

  const Model* const_model_;
  Model* model_;
  std::vector<InputLayer*> input_layers_;
  std::vector<OutputLayer*> output_layers_;
  // Every layer in the order it was added; owned.
  std::vector<Layer*> layers_;
  std::vector<Layer*> sorted_layers_;
  std::unordered_map<std::string, Layer*> layers_by_name_;
  int ctc_blank_index_ = -1;
  // One flag per input column; every layer holds a pointer to it.
  std::vector<bool> step_flags_;
  std::set<std::string> frozen_weights_;
  // The first parameter AdmitParameter refused, as the build reports it.
  std::string parameter_refusal_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NEURAL_NETWORK_H_
