/*
 * Computes one time step of the dense, recurrent and convolution layers for a batch of slots.
 * PerformStep picks the numbered step, ShardRange gives the shard its part of the rows, slots or
 * columns, and AddProduct does the matrix work. AddProduct adds to its target, so the steps first
 * write biases or zeros there. Steps are cut along different axes, so all shards of one step must
 * finish before the next step reads their results.
 */
#include "speech/lstm/cpu_layers.h"

#include <cmath>

#include "speech/portable/compat/logging.h"

namespace portable_lstm {

bool ShardRange(int count, int shard, int shard_count, int* start, int* size) {
  const int q = count / shard_count;
  const int r = count % shard_count;
  // Ten items in four shards give q = 2 and r = 2. Shard 1 starts at 1 * 3 = 3 with 3 items; shard
  // 2 starts at 2 + 2 * 2 = 6 with 2. With two items in four shards q is 0, so shards 2 and 3 get
  // size 0 and the function returns false.
  if (shard < r) {
    *start = shard * (q + 1);
    *size = q + 1;
  } else {
    *start = r + shard * q;
    *size = q;
  }
  return *size > 0;
}

// The serialized matrix is a list of columns, so entry r of column c lands at (r, c). The target
// must already have its final size, since it is never resized here.
void CopyMatrix(const lstm::WeightMatrix& matrix, Eigen::MatrixXf* target) {
  const int columns = matrix.column_vector_size();
  LOG(INFO) << "Copying matrix: " << matrix.name();
  LOG(INFO) << "#columns: " << columns;
  // The row count is read from column 0, which exists only when there is at least one column.
  LOG(INFO) << "#rows: " << (columns > 0 ? matrix.column_vector(0).value_size() : 0);
  CHECK(columns == target->cols()) << " " << columns << "==" << target->cols();
  for (int c = 0; c < columns; ++c) {
    const lstm::ColumnVector& column = matrix.column_vector(c);
    // Checked for each column, because the message format lets columns differ in length.
    CHECK(column.value_size() == target->rows())
        << " " << column.value_size() << "==" << target->rows();
    for (int r = 0; r < column.value_size(); ++r) (*target)(r, c) = column.value(r);
  }
}

void CopyVector(const lstm::WeightMatrix& matrix, Eigen::VectorXf* target) {
  // Must come before the log lines, which read column 0.
  CHECK(1 == matrix.column_vector_size()) << " 1==" << matrix.column_vector_size();
  LOG(INFO) << "Copying vector: " << matrix.name();
  LOG(INFO) << "#rows: " << matrix.column_vector(0).value_size();
  const lstm::ColumnVector& column = matrix.column_vector(0);
  CHECK(column.value_size() == target->rows())
      << " " << column.value_size() << "==" << target->rows();
  for (int r = 0; r < column.value_size(); ++r) (*target)(r) = column.value(r);
}

// Adds to y and never clears it, so the caller sets the starting value. It takes no slot flags
// either: inactive slots are multiplied too, and their part of y keeps accumulating.
void AddProduct(const Eigen::MatrixXf& w, int row0, int rows, const float* x, int x_stride, int b,
                float* y, int y_stride) {
  const int inputs = static_cast<int>(w.cols());
  for (int s = 0; s < b; ++s) {
    Eigen::Map<Eigen::VectorXf> out(y + static_cast<size_t>(s) * y_stride + row0, rows);
    const float* xs = x + static_cast<size_t>(s) * x_stride;
    // Four columns per pass; the grouping depends only on j, never on the
    // rows, so every shard computes each row exactly as one shard would.
    int j = 0;
    for (; j + 4 <= inputs; j += 4) {
      // Float addition is not associative, so changing this grouping would change the low bits of
      // the results.
      out += xs[j] * w.col(j).segment(row0, rows) + xs[j + 1] * w.col(j + 1).segment(row0, rows) +
             xs[j + 2] * w.col(j + 2).segment(row0, rows) +
             xs[j + 3] * w.col(j + 3).segment(row0, rows);
    }
    // Handles the columns left over when the input count is not a multiple of four: with 7 inputs
    // the loop above takes columns 0 to 3 and this one 4 to 6.
    for (; j < inputs; ++j) out += xs[j] * w.col(j).segment(row0, rows);
  }
}

namespace {

bool Active(const int* flags, int s) { return flags[s] != 0; }

}  // namespace

// Dense.

DnnLayerCpu::DnnLayerCpu(int input_count, int output_count, lstm::ActivationType activation,
                         int max_batch_size)
    : DnnLayerData(input_count, output_count, activation),
      weights_(Eigen::MatrixXf::Zero(output_count, input_count)),
      biases_(Eigen::VectorXf::Zero(output_count)),
      output_(static_cast<size_t>(output_count) * max_batch_size, 0.0f) {
  CHECK(0<max_batch_size) << " 0<" << max_batch_size;
}

// Reads weights input by input: with 4 outputs, weights[0..3] fill column 0 and weights[4..7]
// column 1. Nothing here can check the lengths, so the caller must supply inputs * outputs weights
// and one bias per output.
void DnnLayerCpu::LegacyInit(const float* weights, const float* biases) {
  const int outputs = GetOutputCount();
  for (int i = 0; i < GetInputCount(); ++i) {
    for (int o = 0; o < outputs; ++o) weights_(o, i) = weights[i * outputs + o];
  }
  for (int o = 0; o < outputs; ++o) biases_(o) = biases[o];
}

void DnnLayerCpu::SetWeights(const lstm::WeightMatrix& matrix) {
  CHECK(GetInputCount() == weights_.cols()) << " " << GetInputCount() << "==" << weights_.cols();
  CHECK(GetOutputCount() == weights_.rows()) << " " << GetOutputCount() << "==" << weights_.rows();
  CopyMatrix(matrix, &weights_);
}

void DnnLayerCpu::SetBiases(const lstm::WeightMatrix& matrix) {
  CHECK(GetOutputCount() == biases_.rows()) << " " << GetOutputCount() << "==" << biases_.rows();
  CopyVector(matrix, &biases_);
}

// The runner takes the number of steps from here, so it has to agree with the cases in
// PerformStep.
int DnnLayerCpu::GetStepCount() const { return activation_ == lstm::ACTIVATION_SOFTMAX ? 2 : 1; }

void DnnLayerCpu::PerformStep(int step, int batch_size, const int* flags, const float* input,
                              int shard, int shard_count) {
  switch (step) {
    case 0:
      PerformMainStep(batch_size, flags, input, shard, shard_count);
      break;
    case 1:
      ApplySoftmax(batch_size, flags, shard, shard_count);
      break;
    default:
      LOG(FATAL) << "Unexpected step index: " << step;
  }
}

// Cut by output rows: each shard computes its rows for all slots. Activations other than rectified
// linear and softmax leave the sum as it is.
void DnnLayerCpu::PerformMainStep(int b, const int* flags, const float* input, int shard,
                                  int shards) {
  int start, size;
  if (!ShardRange(GetOutputCount(), shard, shards, &start, &size)) return;
  const int outputs = GetOutputCount();
  for (int s = 0; s < b; ++s) {
    if (!Active(flags, s)) continue;
    // Overwrites the previous time step's output with the biases. Without this AddProduct would
    // add to old results.
    Eigen::Map<Eigen::VectorXf>(output_.data() + static_cast<size_t>(s) * outputs + start, size) =
        biases_.segment(start, size);
  }
  AddProduct(weights_, start, size, input, GetInputCount(), b, output_.data(), outputs);
  // This can share the step with the product because each shard clamps only the rows it has just
  // computed.
  if (activation_ == lstm::ACTIVATION_RECTIFIED_LINEAR) {
    for (int s = 0; s < b; ++s) {
      float* y = output_.data() + static_cast<size_t>(s) * outputs + start;
      for (int o = 0; o < size; ++o) {
        if (0 > y[o]) y[o] = 0;
      }
    }
  }
}

// Turns each slot's outputs into log probabilities in place. It is cut by slot, not by row, since
// the maximum and the sum need the slot's whole vector; that is also why it has to be a step of
// its own after the product.
void DnnLayerCpu::ApplySoftmax(int b, const int* flags, int shard, int shards) {
  CHECK(lstm::ACTIVATION_SOFTMAX == activation_)
      << " " << lstm::ACTIVATION_SOFTMAX << "==" << activation_;
  int start, size;
  if (!ShardRange(b, shard, shards, &start, &size)) return;
  const int outputs = GetOutputCount();
  for (int s = start; s < start + size; ++s) {
    if (!Active(flags, s) || outputs == 0) continue;
    float* v = output_.data() + static_cast<size_t>(s) * outputs;
    float m = v[0];
    for (int j = 1; j < outputs; ++j) m = std::max(m, v[j]);
    float t = 0;
    // Subtracting the maximum keeps every exponent at or below zero, so expf cannot overflow. For
    // outputs 100 and 100, expf(100) would exceed the float range; here m = 100 and t = 2, so l is
    // about 100.693 and both outputs become about -0.693.
    for (int j = 0; j < outputs; ++j) t += expf(v[j] + (-m));
    const float l = static_cast<float>(std::log(static_cast<double>(t)) + m);
    for (int j = 0; j < outputs; ++j) v[j] = v[j] + (-l);
  }
}

// Recurrent.

RecurrentLayerCpu::RecurrentLayerCpu(int input_count, int output_count,
                                     lstm::ActivationType activation, int max_batch_size)
    : RecurrentLayerData(input_count, output_count, activation),
      max_batch_size_(max_batch_size),
      weights_(Eigen::MatrixXf::Zero(output_count, input_count)),
      recurrent_weights_(Eigen::MatrixXf::Zero(output_count, output_count)),
      biases_(Eigen::VectorXf::Zero(output_count)),
      state_(Eigen::MatrixXf::Zero(output_count, max_batch_size)),
      output_(static_cast<size_t>(output_count) * max_batch_size, 0.0f) {
  CHECK(0<max_batch_size) << " 0<" << max_batch_size;
  ClearState();
}

void RecurrentLayerCpu::SetWeights(const lstm::WeightMatrix& matrix) {
  CHECK(GetInputCount() == weights_.cols()) << " " << GetInputCount() << "==" << weights_.cols();
  CHECK(GetOutputCount() == weights_.rows()) << " " << GetOutputCount() << "==" << weights_.rows();
  CopyMatrix(matrix, &weights_);
}

void RecurrentLayerCpu::SetBiases(const lstm::WeightMatrix& matrix) {
  CHECK(GetOutputCount() == biases_.rows()) << " " << GetOutputCount() << "==" << biases_.rows();
  CopyVector(matrix, &biases_);
}

void RecurrentLayerCpu::SetRecurrentWeights(const lstm::WeightMatrix& matrix) {
  CHECK(GetOutputCount() == recurrent_weights_.cols())
      << " " << GetOutputCount() << "==" << recurrent_weights_.cols();
  CHECK(GetOutputCount() == recurrent_weights_.rows())
      << " " << GetOutputCount() << "==" << recurrent_weights_.rows();
  CopyMatrix(matrix, &recurrent_weights_);
}

void RecurrentLayerCpu::ClearState() {
  state_.setZero();
  std::fill(output_.begin(), output_.end(), 0.0f);
}

// Resets one slot, so that a new sequence can start there while the others go on.
void RecurrentLayerCpu::ClearState(int index) {
  // The death tests look for the text of these two conditions, such as 0<=index, which the
  // streamed values do not contain. Respacing the expressions would break the match.
  CHECK(0<=index) << " 0<=" << index;
  CHECK(max_batch_size_>index) << " " << max_batch_size_ << ">" << index;
  state_.col(index).setZero();
  const int outputs = GetOutputCount();
  std::fill(output_.begin() + static_cast<size_t>(index) * outputs,
            output_.begin() + static_cast<size_t>(index + 1) * outputs, 0.0f);
}

void RecurrentLayerCpu::PerformStep(int step, int batch_size, const int* flags, const float* input,
                                    int shard, int shard_count) {
  switch (step) {
    case 0:
      UpdateOutput(batch_size, flags, input, shard, shard_count);
      break;
    case 1:
      UpdateRecurrent(batch_size, flags, shard, shard_count);
      break;
    default:
      LOG(FATAL) << "Unexpected step index: " << step;
  }
}

// Computes biases + weights * input + recurrent weights * state, cut by output rows. Every shard
// reads the whole state vector of a slot, so the state may not change until all shards of this
// step are done.
void RecurrentLayerCpu::UpdateOutput(int b, const int* flags, const float* input, int shard,
                                     int shards) {
  CHECK(lstm::ACTIVATION_LINEAR == activation_)
      << " " << lstm::ACTIVATION_LINEAR << "==" << activation_;
  int start, size;
  if (!ShardRange(GetOutputCount(), shard, shards, &start, &size)) return;
  const int outputs = GetOutputCount();
  for (int s = 0; s < b; ++s) {
    if (!Active(flags, s)) continue;
    Eigen::Map<Eigen::VectorXf>(output_.data() + static_cast<size_t>(s) * outputs + start, size) =
        biases_.segment(start, size);
  }
  AddProduct(weights_, start, size, input, GetInputCount(), b, output_.data(), outputs);
  // The state matrix is stored column by column with one column per slot, so its data serves
  // directly as slot vectors that lie outputs apart.
  AddProduct(recurrent_weights_, start, size, state_.data(), outputs, b, output_.data(), outputs);
}

// Copies each active slot's new output into the state for the next time step, cut by slot.
// Skipping inactive slots is what preserves their state, as their output buffer has been changed
// by the products.
void RecurrentLayerCpu::UpdateRecurrent(int b, const int* flags, int shard, int shards) {
  int start, size;
  if (!ShardRange(b, shard, shards, &start, &size)) return;
  const int outputs = GetOutputCount();
  for (int s = start; s < start + size; ++s) {
    if (!Active(flags, s)) continue;
    state_.col(s) = Eigen::Map<const Eigen::VectorXf>(
        output_.data() + static_cast<size_t>(s) * outputs, outputs);
  }
}

// Convolution.

ConvolutionLayerCpu::ConvolutionLayerCpu(int input_count, const lstm::ConvolutionLayerSpec& spec,
                                         int max_batch_size)
    : ConvolutionLayerData(input_count, spec),
      filters_(Eigen::MatrixXf::Zero(GetNumFilters(), GetFilterDimension())),
      biases_(Eigen::VectorXf::Zero(GetNumFilters())),
      patches_(Eigen::MatrixXf::Zero(
          GetFilterDimension(), static_cast<Eigen::Index>(max_batch_size) * GetConvolutionCount())),
      convolution_(Eigen::MatrixXf::Zero(
          GetNumFilters(), static_cast<Eigen::Index>(max_batch_size) * GetConvolutionCount())),
      output_(static_cast<size_t>(GetOutputCount()) * max_batch_size, 0.0f) {
  CHECK(0<max_batch_size) << " 0<" << max_batch_size;
}

void ConvolutionLayerCpu::SetConvolutionFilters(const lstm::WeightMatrix& filters) {
  CHECK(filters.column_vector_size() == filters_.cols())
      << " " << filters.column_vector_size() << "==" << filters_.cols();
  // The count is tested first so that column 0 is read only when it exists.
  CHECK(filters.column_vector_size() > 0 &&
        filters.column_vector(0).value_size() == filters_.rows())
      << " " << filters_.rows();
  CopyMatrix(filters, &filters_);
}

void ConvolutionLayerCpu::SetBiases(const lstm::WeightMatrix& biases) {
  CHECK(biases.column_vector_size() > 0 && biases.column_vector(0).value_size() == biases_.rows())
      << " " << biases_.rows();
  CopyVector(biases, &biases_);
}

void ConvolutionLayerCpu::PerformStep(int step, int batch_size, const int* flags,
                                      const float* input, int shard, int shard_count) {
  switch (step) {
    case 0:
      PrepareConvolution(batch_size, flags, input, shard, shard_count);
      break;
    case 1:
      PerformConvolution(batch_size, flags, shard, shard_count);
      break;
    case 2:
      PerformPoolingAndRelu(batch_size, flags, shard, shard_count);
      break;
    default:
      LOG(FATAL) << "Unexpected step index: " << step;
  }
}

// Copies the input window at each position into a column of its own, which turns the convolution
// into a plain matrix product. With width 3, position 2 takes inputs 2 to 4. Cut by position, each
// shard covering its positions in all slots.
void ConvolutionLayerCpu::PrepareConvolution(int b, const int* flags, const float* input, int shard,
                                             int shards) {
  const int positions = GetConvolutionCount();
  int start, size;
  if (!ShardRange(positions, shard, shards, &start, &size)) return;
  const int width = GetFilterDimension();
  for (int s = 0; s < b; ++s) {
    if (!Active(flags, s)) continue;
    const float* x = input + static_cast<size_t>(s) * GetInputCount();
    for (int p = start; p < start + size; ++p) {
      patches_.col(static_cast<Eigen::Index>(s) * positions + p) =
          Eigen::Map<const Eigen::VectorXf>(x + p, width);
    }
  }
}

// Cut over the columns of all slots together, so a shard may begin or end inside a slot. With 3
// slots of 8 positions and 4 shards, shard 1 has columns 6 to 11, which are the last two of slot 0
// and the first four of slot 1.
void ConvolutionLayerCpu::PerformConvolution(int b, const int* flags, int shard, int shards) {
  const int positions = GetConvolutionCount();
  int start, size;
  if (!ShardRange(b * positions, shard, shards, &start, &size)) return;
  const int filters = GetNumFilters();
  // AddProduct accumulates, so the columns of the previous time step have to be cleared.
  convolution_.middleCols(start, size).setZero();
  AddProduct(filters_, 0, filters, patches_.data() + static_cast<size_t>(start) * patches_.rows(),
             static_cast<int>(patches_.rows()), size,
             convolution_.data() + static_cast<size_t>(start) * filters, filters);
  if (HasBiases()) {
    for (int q = start; q < start + size; ++q) {
      // Dividing by the positions per slot recovers the slot: with 8 positions, column 11 belongs
      // to slot 1. Columns of inactive slots are left without biases, which does no harm because
      // pooling ignores them.
      if (Active(flags, q / positions)) convolution_.col(q) += biases_;
    }
  }
}

// Each output column q takes, filter by filter, the largest of `pooling` neighbouring convolution
// columns. The index arithmetic relies on the position count being a multiple of the pooling size,
// so that no window reaches into the next slot.
void ConvolutionLayerCpu::PerformPoolingAndRelu(int b, const int* flags, int shard, int shards) {
  const int positions = GetConvolutionCount();
  const int pooling = GetPoolingDimension();
  int start, size;
  if (!ShardRange(b * positions / pooling, shard, shards, &start, &size)) return;
  const int filters = GetNumFilters();
  for (int q = start; q < start + size; ++q) {
    float* out = output_.data() + static_cast<size_t>(q) * filters;
    // Starting the maximum at zero applies the ReLU: a window with only negative values stays at
    // 0. It also means that inactive slots come out as zeros.
    std::fill(out, out + filters, 0.0f);
    // With 8 positions and pooling 4, q = 3 gives 12 / 8 = slot 1, and the loop below reads
    // convolution columns 12 to 15.
    if (!Active(flags, q * pooling / positions)) continue;
    for (int i = 0; i < pooling; ++i) {
      const float* c = convolution_.data() + static_cast<size_t>(q * pooling + i) * filters;
      for (int f = 0; f < filters; ++f) {
        if (out[f] < c[f]) out[f] = c[f];
      }
    }
  }
}

}  // namespace portable_lstm
