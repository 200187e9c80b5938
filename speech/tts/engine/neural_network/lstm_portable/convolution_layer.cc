/*
 * Applies learned filters to a grid per time step by turning the work into matrix products: in one
 * dimension a product per filter position followed by max-pooling, in more dimensions a single
 * product over a matrix of copied input patches. Initialize fixes the geometry and sets usable_,
 * which both passes and the weight update insist on. ForwardPass keeps its input and, in one
 * dimension, the winning positions; BackwardPass adds the error at the outputs; UpdateWeights
 * combines them into the filter gradient. The three therefore run in that order on the same data,
 * after ResetForNewSequence has sized the buffers.
 */
#include "speech/tts/engine/neural_network/lstm_portable/convolution_layer.h"

#include <limits>
#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

namespace {

// The most entries one grid may have (keeps every product in an int).
constexpr int64_t kMaxGrid = 1 << 24;

}  // namespace

// The caller owns the returned layer. A refused geometry still yields an object, so the caller has
// to ask valid() before using it.
Layer* ConvolutionLayer::Create(const LayerSpec& spec, NeuralNetwork* network) {
  ConvolutionLayer* layer = new ConvolutionLayer(spec, network);
  layer->Initialize();
  return layer;
}

ConvolutionLayer::ConvolutionLayer(const LayerSpec& spec,
                                   NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(ConvolutionLayerSpec::ext));
  convolution_spec_ = spec.GetExtension(ConvolutionLayerSpec::ext);
}

ConvolutionLayer::~ConvolutionLayer() = default;

// Returns at the first check that fails, with usable_ false and num_filters_ still 0, so
// num_output_units gives 0 for a refused layer. The dimension lists are appended to, so this runs
// once per object.
void ConvolutionLayer::Initialize() {
  const ConvolutionLayerSpec& c = convolution_spec_;
  const int n = c.input_dimension_size();
  usable_ = false;
  if (n != c.filter_dimension_size()) {
    Refuse("Check failed: num_dimensions==convolution_spec_.filter_dimension_size() " +
           std::to_string(n) + " vs " + std::to_string(c.filter_dimension_size()));
    return;
  }
  if (n <= 0) {
    Refuse("Check failed: num_dimensions>0");
    return;
  }
  // An empty list means no pooling. The count is checked for N > 1 too, although the sizes have no
  // effect there.
  if (c.pooling_dimension_size() != 0 && c.pooling_dimension_size() != n) {
    Refuse("pooling_dimension has " + std::to_string(c.pooling_dimension_size()) +
           " entries for " + std::to_string(n) + " dimensions");
    return;
  }
  int64_t input_size = 1, filter_size = 1, output_size = 1;
  for (int i = 0; i < n; ++i) {
    const int in = c.input_dimension(i), filter = c.filter_dimension(i);
    const int pool = c.pooling_dimension_size() > 0 ? c.pooling_dimension(i) : 1;
    if (in < 1 || filter < 1 || pool < 1) {
      Refuse("dimension " + std::to_string(i) + " has a size below 1");
      return;
    }
    if (filter > in) {
      Refuse("Check failed: convolution_spec_.filter_dimension(i)<=convolution_spec_.input_dimension(i) " +
             std::to_string(filter) + " <= " + std::to_string(in));
      return;
    }
    // The running product is at most 2^24 here and a dimension fits in an int, so int64_t cannot
    // overflow before the limit is tested. The filter and output products need no test of their
    // own: filter and in - filter + 1 are both at most in, so neither product exceeds input_size.
    input_size *= in;
    filter_size *= filter;
    output_size *= in - filter + 1;
    if (input_size > kMaxGrid) {
      Refuse("the input grid has more than " + std::to_string(kMaxGrid) +
             " entries");
      return;
    }
    input_dimensions_.push_back(in);
    filter_dimensions_.push_back(filter);
    output_dimensions_.push_back(in - filter + 1);
    pooling_dimensions_.push_back(pool);
  }
  if (!c.has_num_filters()) {
    Refuse("Check failed: convolution_spec_.has_num_filters()");
    return;
  }
  // Dividing the limit avoids a product that could overflow. It also bounds num_filters *
  // output_size by 2^24, so every row number that max_indices_ stores as a float is exact.
  if (c.num_filters() < 1 || c.num_filters() > kMaxGrid / output_size) {
    Refuse("num_filters " + std::to_string(c.num_filters()) + " is out of range");
    return;
  }
  // Each pooling group must be full: 5 inputs and a filter of 2 give 4 positions, which pooling by
  // 2 splits evenly and pooling by 3 does not.
  if (n == 1 && output_size % pooling_dimensions_[0] != 0) {
    Refuse("the " + std::to_string(output_size) +
           " filter positions are not a multiple of the pooling dimension " +
           std::to_string(pooling_dimensions_[0]));
    return;
  }
  num_filters_ = c.num_filters();
  input_size_ = static_cast<int>(input_size);
  filter_size_ = static_cast<int>(filter_size);
  output_size_ = static_cast<int>(output_size);
  usable_ = true;
  // Without a network the geometry is still checked and can be queried, but no parameter is
  // declared and no buffer is sized.
  if (nn_ != nullptr) {
    AddParameter(FilterName(), num_filters_, filter_size_);
    ResetForNewSequence(0);
  }
}

std::string ConvolutionLayer::FilterName() const {
  return param_name() + "_filters";
}

int ConvolutionLayer::num_input_units() const { return input_size_; }

int ConvolutionLayer::num_output_units(const std::string&) const {
  if (input_dimensions_.size() == 1) {
    return num_filters_ * output_size_ / pooling_dimensions_[0];
  }
  return num_filters_ * output_size_;
}

void ConvolutionLayer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>&, const SparseMatrix*) {
  nn_->RequestParameter(FilterName());
}

std::vector<std::string> ConvolutionLayer::GetInternalParameters() const {
  return {FilterName()};
}

std::vector<Layer::ParameterShape> ConvolutionLayer::InternalParameterShapes()
    const {
  if (!usable_) return {};
  return {{FilterName(), num_filters_, filter_size_}};
}

void ConvolutionLayer::ResetForNewSequence(int sequence_length) {
  Layer::ResetForNewSequence(sequence_length);
  if (!usable_) return;
  const Eigen::Index s = static_cast<Eigen::Index>(batch_size_) * bptt_steps_;
  matrix::Fill(&y_, num_output_units(kDefaultOutputEndpoint), s, 0);
  // In one dimension this zero fill is what the source later reads as its error, because
  // BackwardPass writes dy_ for two or more dimensions only.
  matrix::Fill(&dy_, input_size_, s, 0);
  if (input_dimensions_.size() != 1) {
    matrix::Fill(&patches_, filter_size_, s * output_size_, 0);
  }
}

int ConvolutionLayer::Linear(const std::vector<int>& index,
                             const std::vector<int>& dimensions) {
  // Works from the last dimension down to the first. For index (1, 2) over dimensions (4, 3) it
  // goes 0 * 3 + 2 = 2, then 2 * 4 + 1 = 9.
  int linear = 0;
  for (size_t i = index.size(); i-- > 0;) {
    linear = linear * dimensions[i] + index[i];
  }
  return linear;
}

// Counts like an odometer whose first digit turns fastest: dimensions (2, 2) give (0,0), (1,0),
// (0,1), (1,1). Position i in the result thus has linear index i. Dimensions must be at least 1,
// which Initialize ensures; a digit with dimension 0 would never match its limit and wrap.
std::vector<std::vector<int>> ConvolutionLayer::AllIndices(
    const std::vector<int>& dimensions) {
  std::vector<std::vector<int>> all;
  std::vector<int> index(dimensions.size(), 0);
  while (true) {
    all.push_back(index);
    size_t i = 0;
    while (i < index.size() && ++index[i] == dimensions[i]) index[i++] = 0;
    if (i == index.size()) break;
  }
  return all;
}

int ConvolutionLayer::InputIndex(const std::vector<int>& o,
                                 const std::vector<int>& q) const {
  std::vector<int> sum(o.size());
  // The sum stays inside the input: o[i] is at most in - filter and q[i] at most filter - 1,
  // together in - 1.
  for (size_t i = 0; i < o.size(); ++i) sum[i] = o[i] + q[i];
  return Linear(sum, input_dimensions_);
}

void ConvolutionLayer::MaxPooling(Matrix* maxima, const Matrix& responses,
                                  int offset, int base, Matrix* indices) {
  for (Eigen::Index t = 0; t < responses.cols(); ++t) {
    for (Eigen::Index k = 0; k < responses.rows(); ++k) {
      if (responses(k, t) > (*maxima)(offset + k, t)) {
        (*maxima)(offset + k, t) = responses(k, t);
        (*indices)(offset + k, t) = static_cast<float>(base + k);
      }
    }
  }
}

void ConvolutionLayer::ForwardPass() {
  CHECK(usable_) << " layer " << name() << " was refused";
  CHECK_EQ(in_connections_.size(), 1);
  const Connection& connection = in_connections_[0];
  // The dense copy is kept in a member because UpdateWeights needs the same input again.
  x_ = std::get<0>(connection)->Output(std::get<1>(connection)).ToDense();
  const Eigen::Index s = static_cast<Eigen::Index>(batch_size_) * bptt_steps_;
  CHECK_EQ(x_.rows(), input_size_);
  CHECK_EQ(x_.cols(), s);
  const Matrix& w = nn_->const_param(FilterName());
  CHECK(w.rows() == num_filters_ && w.cols() == filter_size_);
  if (input_dimensions_.size() == 1) {
    const int d = filter_size_, positions = output_size_;
    const int k = pooling_dimensions_[0], f = num_filters_;
    const int groups = positions / k;
    // Starting from the lowest float lets negative responses win; starting from 0 would clip them.
    Matrix maxima = Matrix::Constant(groups * f, s,
                                     std::numeric_limits<float>::lowest());
    max_indices_ = Matrix::Zero(groups * f, s);
    for (int i = 0; i < positions; ++i) {
      const Matrix responses = w * x_.middleRows(i, d);
      // With 2 filters and pooling 4, position 5 falls in group 1, so it competes for rows 2 and 3
      // of maxima. If filter 1 wins there, 5 * 2 + 1 = 11 is recorded, the row UpdateWeights sends
      // the error back to.
      MaxPooling(&maxima, responses, (i / k) * f, i * f, &max_indices_);
    }
    y_ = activation().Forward(maxima);
    return;
  }
  const std::vector<std::vector<int>> outputs = AllIndices(output_dimensions_);
  const std::vector<std::vector<int>> offsets = AllIndices(filter_dimensions_);
  patches_.resize(filter_size_, s * output_size_);
  for (Eigen::Index t = 0; t < s; ++t) {
    for (int l = 0; l < output_size_; ++l) {
      for (int q = 0; q < filter_size_; ++q) {
        // Column t * output_size_ + l holds the input under the filter at position l of step t, so
        // one product with w covers all positions and steps.
        patches_(q, t * output_size_ + l) = x_(InputIndex(outputs[l], offsets[q]), t);
      }
    }
  }
  const Matrix a = activation().Forward(w * patches_);
  y_.resize(num_filters_ * output_size_, s);
  for (Eigen::Index t = 0; t < s; ++t) {
    for (int f = 0; f < num_filters_; ++f) {
      // Turns a row of positions per filter into a stretch of a column. With 6 positions, filter 1
      // at position 4 lands in row 1 * 6 + 4 = 10.
      y_.block(f * output_size_, t, output_size_, 1) =
          a.block(f, t * output_size_, 1, output_size_).transpose();
    }
  }
}

void ConvolutionLayer::BackwardPass() {
  CHECK(usable_) << " layer " << name() << " was refused";
  CHECK_GT(out_connections_.size(), 0);
  Matrix error;
  ComputeOutputError(kDefaultOutputEndpoint, &error);
  // The derivative is taken from the output y_, and delta_ is kept for UpdateWeights. In one
  // dimension it has a row per group and filter, not per position.
  delta_ = activation().Backward(y_, error);
  if (input_dimensions_.size() != 1) {
    const Eigen::Index s = static_cast<Eigen::Index>(batch_size_) * bptt_steps_;
    CHECK_EQ(y_.rows(), output_size_ * num_filters_);
    CHECK_EQ(y_.cols(), s);
    const Matrix& w = nn_->const_param(FilterName());
    const std::vector<std::vector<int>> outputs = AllIndices(output_dimensions_);
    const std::vector<std::vector<int>> offsets = AllIndices(filter_dimensions_);
    dy_ = Matrix::Zero(input_size_, s);
    for (Eigen::Index t = 0; t < s; ++t) {
      for (int f = 0; f < num_filters_; ++f) {
        for (int l = 0; l < output_size_; ++l) {
          const float d = delta_(f * output_size_ + l, t);
          for (int q = 0; q < filter_size_; ++q) {
            // Sends the error back to every input entry the filter covered; overlapping positions
            // add up. It reads the current filters, so this pass has to come before UpdateWeights
            // changes them.
            dy_(InputIndex(outputs[l], offsets[q]), t) += w(f, q) * d;
          }
        }
      }
    }
  }
  SetIncomingWeightsToIdentity();
}

// Uses x_, delta_ and, in one dimension, max_indices_ from the latest passes, so a forward and a
// backward pass on the same data must come first. Constant filters return before any gradient is
// computed.
void ConvolutionLayer::UpdateWeights() {
  CHECK(usable_) << " layer " << name() << " was refused";
  if (nn_->ConstantWeights(FilterName())) return;
  Matrix gradient = Matrix::Zero(num_filters_, filter_size_);
  if (input_dimensions_.size() == 1) {
    const int d = filter_size_, f = num_filters_, positions = output_size_;
    Matrix spread = Matrix::Zero(static_cast<Eigen::Index>(positions) * f,
                                 delta_.cols());
    for (Eigen::Index t = 0; t < delta_.cols(); ++t) {
      for (Eigen::Index r = 0; r < delta_.rows(); ++r) {
        // The error goes to the position that won the pooling and the losers keep 0. Plain
        // assignment is enough because groups share no positions, so two rows of delta_ never name
        // the same target.
        spread(static_cast<Eigen::Index>(max_indices_(r, t)), t) = delta_(r, t);
      }
    }
    for (int i = 0; i < positions; ++i) {
      gradient += spread.middleRows(static_cast<Eigen::Index>(i) * f, f) *
                  x_.middleRows(i, d).transpose();
    }
  } else {
    // This product already sums over the time steps: q(r, c) is the total of delta_(r, t) * x_(c,
    // t). The loops below then pick, for each filter weight, the input entry it met at each
    // position.
    const Matrix q = delta_ * x_.transpose();
    const std::vector<std::vector<int>> outputs = AllIndices(output_dimensions_);
    const std::vector<std::vector<int>> offsets = AllIndices(filter_dimensions_);
    for (int f = 0; f < num_filters_; ++f) {
      for (int l = 0; l < output_size_; ++l) {
        for (int k = 0; k < filter_size_; ++k) {
          gradient(f, k) +=
              q(f * output_size_ + l, InputIndex(outputs[l], offsets[k]));
        }
      }
    }
  }
  gradient *= spec_.learning_rate_multiplier();
  nn_->UpdateWeight(FilterName(), gradient);
}

}  // namespace lstm_portable
