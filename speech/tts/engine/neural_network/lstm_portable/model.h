// The parameter store of a layer-graph LSTM model.
//
// A Model holds what outlives one utterance: the architecture, the named
// weight matrices, three symbol tables, the normalisation statistics and the
// training bookkeeping (model spec, optimiser state, the training step).
// BuildModelFromSerialized makes one from a parsed model file; networks built
// on it read their weights by name and add the ones the file lacks. The Model
// takes no lock: build networks on one store from one thread at a time.
//
// Misuse (an absent parameter name, a null symbol table) is a fatal check.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MODEL_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MODEL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace fst {
class SymbolTable;
}  // namespace fst

namespace lstm_portable {

class Model {
 public:
  // The 1x1 parameter that counts training steps.
  static const char kTrainingTimeStepString[];  // "{training_time_step}"
  static const char kMeansStdDevsKey[];         // "means_stddevs_key"
  // The most weights one model may hold (2^26 floats, 256 MB): the
  // acoustic models have a few million. A parameter drawn beyond it is
  // refused, so that no architecture asks for more memory than a model
  // file could justify.
  static constexpr int64_t kMaxParameters = int64_t{1} << 26;

  Model();
  virtual ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Ends the process: FATAL "Not supported".
  virtual void InitializeParameters();
  // Ask the store to provide a parameter (or one column) before use; this
  // store holds everything in memory and does nothing.
  virtual void RequestParameter(const std::string& name);
  virtual void RequestParameterColumn(const std::string& name, int column);

  // The parameter of that name; an absent name is a fatal check.
  virtual Matrix& param(const std::string& name);
  virtual const Matrix& const_param(const std::string& name) const;
  // Creates a rows x cols parameter unless the name is present: drawn by
  // RandomWeights when the model spec has a weights_spec, else uniform draws
  // times the optimiser's weight_range (zeros by default; the lrand48 stream
  // still advances by rows * cols draws). Adds the optimiser state the
  // optimiser asks for. A negative shape, or one that would bring the store
  // above kMaxParameters, adds nothing (an ERROR line; HasParam stays
  // false).
  virtual void AddParam(const std::string& name, int rows, int cols);
  // Inserts a copy of `value` when the name is absent (true); false, and no
  // change, when it is present.
  virtual bool AddParam(const std::string& name, const Matrix& value);
  virtual bool HasParam(const std::string& name) const;
  // Writes nothing and returns false (models are written as SerializedModel
  // through SerializeParameter).
  virtual bool Serialize(const std::string& path) const;

  // Replace a table by one read from a text file; a file that cannot be read
  // ends the process.
  virtual void ReadInputSymbolTable(const std::string& path);
  virtual void ReadOutputSymbolTable(const std::string& path);
  virtual void ReadSecondaryOutputSymbolTable(const std::string& path);
  virtual const fst::SymbolTable* input_symbol_table() const;
  virtual const fst::SymbolTable* output_symbol_table() const;
  virtual const fst::SymbolTable* secondary_output_symbol_table() const;

  virtual const std::vector<float>& input_means() const {
    return input_means_;
  }
  // An empty path: true; any other path is a fatal check (no text-file
  // loading exists).
  virtual bool LoadInputStdDevs(const std::string& path);
  virtual const std::vector<float>& input_std_devs() const {
    return input_std_devs_;
  }
  virtual const std::vector<float>& output_means() const {
    return output_means_;
  }
  virtual const std::vector<float>& output_std_devs() const {
    return output_std_devs_;
  }
  virtual const std::unordered_map<std::string, float>& priors() const {
    return priors_;
  }
  virtual const Eigen::VectorXf& priors_vector() const {
    return priors_vector_;
  }
  // Sum of rows * cols over all parameters.
  virtual int64_t NumParameters() const;

  virtual void set_learning_rate(float rate) { learning_rate_ = rate; }
  virtual float learning_rate() const { return learning_rate_; }
  virtual void set_batch_size(int n) { batch_size_ = n; }
  virtual int batch_size() const { return batch_size_; }
  virtual void set_bptt_steps(int n) { bptt_steps_ = n; }
  virtual int bptt_steps() const { return bptt_steps_; }
  virtual const ArchitectureSpec& architecture_spec() const {
    return architecture_spec_;
  }
  virtual const ModelSpec& model_spec() const { return model_spec_; }

  // One optimiser step of the model spec's optimiser on the parameter:
  // optional gradient clamp, Adagrad scaling, L2 pull (towards zero or the
  // reference model), plain or momentum step, optional weight clamp.
  virtual void UpdateWeight(const std::string& name, const Matrix& gradient);
  // Adds n to the training step counter (a fatal check when it is absent).
  virtual void IncrementTrainingTimeStep(int n);
  // The counter truncated toward zero; 0 when the parameter is absent.
  virtual int64_t training_time_step() const;

  // Appends the parameter as a WeightMatrix, one ColumnVector per column.
  void SerializeParameter(const std::string& name, Parameters* out) const;

  // Training set-up (nothing on the synthesis road calls these): the ModelSpec
  // whose optimiser and weights_spec steer AddParam and UpdateWeight, and
  // the model an L2 regulariser with a reference_model_path pulls towards.
  ModelSpec* mutable_model_spec() { return &model_spec_; }
  void set_reference_model(std::unique_ptr<Model> model);

 private:
  friend std::unique_ptr<Model> BuildModelFromSerialized(
      const SerializedModel& serialized);

  ModelSpec model_spec_;
  ArchitectureSpec architecture_spec_;
  int batch_size_ = 1;
  int bptt_steps_ = 1;
  std::unique_ptr<fst::SymbolTable> input_symbol_table_;
  std::unique_ptr<fst::SymbolTable> output_symbol_table_;
  std::unique_ptr<fst::SymbolTable> secondary_output_symbol_table_;
  std::unordered_map<std::string, float> priors_;
  Eigen::VectorXf priors_vector_;
  std::vector<float> input_means_;
  std::vector<float> input_std_devs_;
  std::vector<float> output_means_;
  std::vector<float> output_std_devs_;
  // Set by training callers before UpdateWeight; 0 until then.
  float learning_rate_ = 0.0f;
  std::unique_ptr<Model> reference_model_;
  float min_weight_ = -10.0f;
  float max_weight_ = 10.0f;
  float min_gradient_ = -10.0f;
  float max_gradient_ = 10.0f;
  std::map<std::string, Matrix> params_;
  std::map<std::string, Matrix> adagrad_accumulators_;
  std::map<std::string, Matrix> momentum_;
};

// A Model from a parsed model file, or null (after an ERROR line for a bad
// matrix) when a symbol table does not parse or a weight matrix has no
// column vectors, columns of unequal lengths or more elements than a 32-bit
// count holds. Of repeated matrix names the first wins.
std::unique_ptr<Model> BuildModelFromSerialized(
    const SerializedModel& serialized);

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MODEL_H_
