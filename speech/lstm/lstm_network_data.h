// The description side of the CPU layer chain of an `lstm` model file.
//
// LayerData and its four kinds hold a layer's sizes and accept its weight
// matrices by name; LstmNetworkData::Init walks the architecture from the
// input layer to the output layer and has the concrete network (CpuNetwork,
// lstm_network_cpu.h) add one layer per step.
//
// Every expectation on the model is a check with a fixed text. Init ends the
// process on the first failed one (FATAL "Check failed: <text>"); InitChecked
// logs the same text at ERROR and returns false, for model resources that
// must reject a bad file without ending the app. The checked walk runs over
// the descriptions alone before any layer is built, so that sizes taken from
// a bad file are never allocated.
//
// Beyond the plain walk, every column vector of a matrix is checked (a longer
// later column would overrun its layer's matrix), every matrix of a layer's
// table is required (only "_w_ph" may be absent, when the output count equals
// the cell count), a convolution's filter and pooling widths must fit its
// input, and a chain that returns to a visited layer fails ("the chain visits
// layer X twice").
#ifndef SPEECH_LSTM_LSTM_NETWORK_DATA_H_
#define SPEECH_LSTM_LSTM_NETWORK_DATA_H_

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "speech/lstm/model.pb.h"

namespace portable_lstm {

// Where failed checks go: FATAL (the process ends) or ERROR (recorded in
// ok()).
class ModelCheck {
 public:
  enum Mode { kFatal, kReport };
  explicit ModelCheck(Mode mode) : mode_(mode) {}

  // Reports "Check failed: " + text unless `condition`; returns `condition`.
  bool That(bool condition, const std::string& text);
  // The comparison form: the text, a blank, `a`, `op` and `b`.
  template <typename A, typename B>
  bool Compare(bool condition, const std::string& text, const A& a, const char* op, const B& b) {
    if (condition) return true;
    std::ostringstream out;
    out << text << " " << a << op << b;
    return That(false, out.str());
  }
  bool ok() const { return ok_; }

 private:
  Mode mode_;
  bool ok_ = true;
};

// The first input_dimension - the first filter_dimension + 1 (0 when a field
// is empty).
int NumConvolutions(const lstm::ConvolutionLayerSpec& spec);

// The weight matrices of a model by name, each name's in file order.
class MatrixIndex {
 public:
  explicit MatrixIndex(const lstm::SerializedModel& model);
  const std::vector<const lstm::WeightMatrix*>& Find(const std::string& name) const;

 private:
  std::unordered_map<std::string, std::vector<const lstm::WeightMatrix*>> by_name_;
  std::vector<const lstm::WeightMatrix*> none_;
};

class LayerData {
 public:
  LayerData(int input_count, int output_count)
      : input_count_(input_count), output_count_(output_count) {}
  virtual ~LayerData() = default;
  LayerData(const LayerData&) = delete;
  LayerData& operator=(const LayerData&) = delete;

  // Loads this layer's matrices from the model's parameters (fatal checks).
  virtual void Init(const lstm::SerializedModel& model, const std::string& name,
                    const std::string& input_name);
  // The same from an index of the model's matrices; false after a failed
  // check of `check`.
  virtual bool Load(const MatrixIndex& matrices, const std::string& name,
                    const std::string& input_name, ModelCheck* check) = 0;

  int GetInputCount() const { return input_count_; }
  int GetOutputCount() const { return output_count_; }

 private:
  int input_count_;
  int output_count_;
};

class LstmLayerData : public LayerData {
 public:
  LstmLayerData(int input_count, int num_units, const lstm::LSTMLayerSpec& spec);

  // The constructor's checks (the cell limit and the four activations).
  static bool CheckSpec(const lstm::LSTMLayerSpec& spec, ModelCheck* check);
  static int OutputCount(int num_units, const lstm::LSTMLayerSpec& spec);
  // Checks (and, with a target, hands over) the matrices of an LSTM layer of
  // these sizes.
  static bool LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                           const std::string& input_name, int input_count, int cells,
                           int output_count, ModelCheck* check, LstmLayerData* target);

  bool Load(const MatrixIndex& matrices, const std::string& name, const std::string& input_name,
            ModelCheck* check) override;

  virtual void SetInputMatrix(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetRecurrentMatrix(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetOutputMatrix(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetBiases(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetIcMatrix(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetFcMatrix(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetOcMatrix(const lstm::WeightMatrix& matrix) = 0;

  int GetCellCount() const { return n_cells_; }
  float GetCellLimit() const { return cell_limit_; }
  bool HasProjectionMatrix() const { return has_projection_; }

 private:
  void SetProjection(const lstm::WeightMatrix& matrix);

  int n_cells_;
  float cell_limit_;
  bool has_projection_ = false;
};

// A one-dimensional convolution with stride 1 and non-overlapping pooling.
class ConvolutionLayerData : public LayerData {
 public:
  ConvolutionLayerData(int input_count, const lstm::ConvolutionLayerSpec& spec);

  static bool CheckSpec(int input_count, const lstm::ConvolutionLayerSpec& spec, ModelCheck* check);
  // num_filters x positions / pooling, for a spec that passed CheckSpec.
  static int OutputCount(const lstm::ConvolutionLayerSpec& spec);
  static bool LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                           const std::string& input_name, int filter_dimension, int num_filters,
                           ModelCheck* check, ConvolutionLayerData* target);

  bool Load(const MatrixIndex& matrices, const std::string& name, const std::string& input_name,
            ModelCheck* check) override;

  virtual void SetConvolutionFilters(const lstm::WeightMatrix& filters) = 0;
  virtual void SetBiases(const lstm::WeightMatrix& biases) = 0;

  int GetFilterDimension() const { return filter_dimension_; }
  int GetNumFilters() const { return num_filters_; }
  int GetPoolingDimension() const { return pooling_dimension_; }
  int GetConvolutionCount() const { return convolution_count_; }
  bool HasBiases() const { return has_biases_; }

 private:
  void SetBiasVector(const lstm::WeightMatrix& biases);

  int filter_dimension_;
  int num_filters_;
  int pooling_dimension_;
  int convolution_count_;
  bool has_biases_ = false;
};

class DnnLayerData : public LayerData {
 public:
  DnnLayerData(int input_count, int output_count, lstm::ActivationType activation)
      : LayerData(input_count, output_count), activation_(activation) {}

  static bool LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                           const std::string& input_name, int input_count, int output_count,
                           ModelCheck* check, DnnLayerData* target);

  bool Load(const MatrixIndex& matrices, const std::string& name, const std::string& input_name,
            ModelCheck* check) override;

  // weights: input by input, the outputs' weights; biases: one per output.
  virtual void LegacyInit(const float* weights, const float* biases) = 0;
  virtual void SetWeights(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetBiases(const lstm::WeightMatrix& matrix) = 0;

  lstm::ActivationType activation() const { return activation_; }

 protected:
  lstm::ActivationType activation_;
};

class RecurrentLayerData : public LayerData {
 public:
  RecurrentLayerData(int input_count, int output_count, lstm::ActivationType activation)
      : LayerData(input_count, output_count), activation_(activation) {}

  static bool LoadMatrices(const MatrixIndex& matrices, const std::string& name,
                           const std::string& input_name, int input_count, int output_count,
                           ModelCheck* check, RecurrentLayerData* target);

  bool Load(const MatrixIndex& matrices, const std::string& name, const std::string& input_name,
            ModelCheck* check) override;

  virtual void SetWeights(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetBiases(const lstm::WeightMatrix& matrix) = 0;
  virtual void SetRecurrentWeights(const lstm::WeightMatrix& matrix) = 0;

  lstm::ActivationType activation() const { return activation_; }

 protected:
  lstm::ActivationType activation_;
};

class LstmNetworkData {
 public:
  LstmNetworkData() = default;
  virtual ~LstmNetworkData() = default;
  LstmNetworkData(const LstmNetworkData&) = delete;
  LstmNetworkData& operator=(const LstmNetworkData&) = delete;

  // Builds the chain; every failed check is fatal.
  virtual void Init(const lstm::SerializedModel& model);
  // Checks the whole chain first, logging each failed check at ERROR, and
  // returns false on the first one without building anything; otherwise
  // builds it as Init does and returns true.
  bool InitChecked(const lstm::SerializedModel& model);

  // Each creates, keeps and returns a new layer (the network owns it).
  virtual LstmLayerData* AddLstmLayer(int input_count, int num_units,
                                      const lstm::LSTMLayerSpec& spec) = 0;
  virtual ConvolutionLayerData* AddConvolutionLayer(int input_count,
                                                    const lstm::ConvolutionLayerSpec& spec) = 0;
  virtual DnnLayerData* AddDnnLayer(int input_count, int num_units,
                                    lstm::ActivationType activation) = 0;
  virtual RecurrentLayerData* AddRecurrentLayer(int input_count, int num_units,
                                                lstm::ActivationType activation) = 0;
  virtual void FinishInit() {}

  int GetInputCount() const { return input_count_; }
  int GetOutputCount() const { return output_count_; }

 private:
  // The walk; builds the layers when `build`, else only checks.
  bool Walk(const lstm::SerializedModel& model, bool build, ModelCheck* check);

  int input_count_ = 0;
  int output_count_ = 0;
};

}  // namespace portable_lstm

#endif  // SPEECH_LSTM_LSTM_NETWORK_DATA_H_
