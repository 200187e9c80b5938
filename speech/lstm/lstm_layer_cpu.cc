/*
 * Advances a batch of LSTM slots by one frame in two sharded steps: step 0 turns the input and the
 * previous outputs into cell states and gated cell outputs, and step 1 turns those into the layer
 * output. Every shard of step 0 must end before step 1 starts, because step 1 overwrites the
 * previous outputs and the key inputs that step 0 reads. Both steps need the same batch size,
 * flags and input. Inactive slots are computed like the others, then restored from backups that
 * hold the state after their last active frame.
 */
#include "speech/lstm/lstm_layer_cpu.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"

namespace portable_lstm {
namespace {

float Clip(float x) {
  // The negated comparison is what catches not a number; a plain x >= 30 would let it through.
  if (!(x < 30.0f)) return 30.0f;  // not a number counts as 30 too
  if (x <= -30.0f) return -30.0f;
  return x;
}

}  // namespace

float LstmSigmoid(float x) { return 1.0f / (expf(-Clip(x)) + 1.0f); }

float LstmTanh(float v) {
  // The exponent is at most 60, and expf(60) is about 1.1e26, well inside float range. Unclipped,
  // v = 50 would give infinity divided by infinity.
  const float e = expf(2.0f * Clip(v));
  return (e - 1.0f) / (e + 1.0f);
}

LstmLayerCpu::LstmLayerCpu(int input_count, int num_units, const lstm::LSTMLayerSpec& spec,
                           int max_batch_size)
    : LstmLayerData(input_count, num_units, spec), max_batch_size_(max_batch_size) {
  CHECK(0<max_batch_size) << " 0<" << max_batch_size;
  const int n = GetCellCount();
  const int o = GetOutputCount();
  m_in_ = Eigen::MatrixXf::Zero(4 * n, input_count);
  m_rec_ = Eigen::MatrixXf::Zero(4 * n, o);
  // Allocated even without a projection, but UpdateRecurrent reads it only when
  // HasProjectionMatrix() is true.
  m_proj_ = Eigen::MatrixXf::Zero(o, n);
  biases_ = Eigen::VectorXf::Zero(4 * n);
  v_ic_ = Eigen::VectorXf::Zero(n);
  v_fc_ = Eigen::VectorXf::Zero(n);
  v_oc_ = Eigen::VectorXf::Zero(n);
  cells_ = Eigen::MatrixXf::Zero(n, max_batch_size);
  cell_backup_ = Eigen::MatrixXf::Zero(n, max_batch_size);
  gates_ = Eigen::MatrixXf::Zero(4 * n, max_batch_size);
  products_ = Eigen::MatrixXf::Zero(4 * n, max_batch_size);
  output_.assign(static_cast<size_t>(o) * max_batch_size, 0.0f);
  output_backup_.assign(output_.size(), 0.0f);
  key_inputs_ = Eigen::MatrixXf::Zero(input_count, max_batch_size);
  key_products_ = Eigen::MatrixXf::Zero(4 * n, max_batch_size);
  has_key_.assign(static_cast<size_t>(max_batch_size), 0);
  new_key_.assign(static_cast<size_t>(max_batch_size), 0);
  ClearState();
}

void LstmLayerCpu::SetInputMatrix(const lstm::WeightMatrix& matrix) {
  // The constructor sized the matrix from these same counts, so the checks stop the program if a
  // count has changed since then.
  CHECK(GetInputCount() == m_in_.cols()) << " " << GetInputCount() << "==" << m_in_.cols();
  CHECK(4 * GetCellCount() == m_in_.rows()) << " " << 4 * GetCellCount() << "==" << m_in_.rows();
  CopyMatrix(matrix, &m_in_);
}

void LstmLayerCpu::SetRecurrentMatrix(const lstm::WeightMatrix& matrix) {
  CHECK(GetOutputCount() == m_rec_.cols()) << " " << GetOutputCount() << "==" << m_rec_.cols();
  CHECK(4 * GetCellCount() == m_rec_.rows()) << " " << 4 * GetCellCount() << "==" << m_rec_.rows();
  CopyMatrix(matrix, &m_rec_);
}

void LstmLayerCpu::SetOutputMatrix(const lstm::WeightMatrix& matrix) {
  CHECK(GetCellCount() == m_proj_.cols()) << " " << GetCellCount() << "==" << m_proj_.cols();
  CHECK(GetOutputCount() == m_proj_.rows()) << " " << GetOutputCount() << "==" << m_proj_.rows();
  CopyMatrix(matrix, &m_proj_);
}

void LstmLayerCpu::SetBiases(const lstm::WeightMatrix& matrix) { CopyVector(matrix, &biases_); }
void LstmLayerCpu::SetIcMatrix(const lstm::WeightMatrix& matrix) { CopyVector(matrix, &v_ic_); }
void LstmLayerCpu::SetFcMatrix(const lstm::WeightMatrix& matrix) { CopyVector(matrix, &v_fc_); }
void LstmLayerCpu::SetOcMatrix(const lstm::WeightMatrix& matrix) { CopyVector(matrix, &v_oc_); }

void LstmLayerCpu::ClearState() {
  cells_.setZero();
  // The backups must go too, or a slot that is inactive in the next step would get its old state
  // back.
  cell_backup_.setZero();
  std::fill(output_.begin(), output_.end(), 0.0f);
  std::fill(output_backup_.begin(), output_backup_.end(), 0.0f);
  // With the flag down, the old key inputs and products are ignored, so they need no clearing.
  std::fill(has_key_.begin(), has_key_.end(), 0);
  std::fill(new_key_.begin(), new_key_.end(), 0);
}

void LstmLayerCpu::ClearState(int index) {
  CHECK(0<=index) << " 0<=" << index;
  CHECK(max_batch_size_>index) << " " << max_batch_size_ << ">" << index;
  cells_.col(index).setZero();
  cell_backup_.col(index).setZero();
  const size_t o = GetOutputCount();
  // Outputs lie slot after slot: with o = 3, slot 1 owns values 3 to 5.
  std::fill(output_.begin() + index * o, output_.begin() + (index + 1) * o, 0.0f);
  std::fill(output_backup_.begin() + index * o, output_backup_.begin() + (index + 1) * o, 0.0f);
  has_key_[static_cast<size_t>(index)] = 0;
  new_key_[static_cast<size_t>(index)] = 0;
}

void LstmLayerCpu::PerformStep(int step, int batch_size, const int* flags, const float* input,
                               int shard, int shard_count) {
  switch (step) {
    case 0:
      UpdateCells(batch_size, flags, input, shard, shard_count);
      break;
    case 1:
      // StoreKeys shards over the inputs and UpdateRecurrent over the outputs, so each works out
      // its own range from the same shard number.
      StoreKeys(batch_size, input, shard, shard_count);
      UpdateRecurrent(batch_size, flags, shard, shard_count);
      break;
    default:
      LOG(FATAL) << "Unexpected step index: " << step;
  }
}

void LstmLayerCpu::UpdateCells(int b, const int* flags, const float* input, int shard, int shards) {
  const int n = GetCellCount();
  int j0, k;
  if (!ShardRange(n, shard, shards, &j0, &k)) return;
  const int rows = 4 * n;
  const int inputs = GetInputCount();
  // Integer division: 40 inputs allow 2 changes, 2048 are capped at 64, and fewer than 16 allow
  // none, so that only an identical input reuses the key. The cap also keeps the index list within
  // its array.
  const int max_changes = std::min(inputs / 16, kMaxKeyChanges);
  for (int s = 0; s < b; ++s) {
    const float* x = input + static_cast<size_t>(s) * inputs;
    const float* key = key_inputs_.col(s).data();
    // The values where the input differs from the slot's key, if few.
    int changed[kMaxKeyChanges];
    int changes = 0;
    bool keyed = flags[s] != 0 && has_key_[static_cast<size_t>(s)] != 0;
    for (int i = 0; keyed && i < inputs; ++i) {
      // Not a number never equals itself, so it always reaches the test below. An infinity equal
      // to the key's counts as unchanged, and the key's product already includes it.
      if (x[i] == key[i]) continue;
      // A key value that is not finite would spoil every product after it.
      if (changes == max_changes || !std::isfinite(key[i])) {
        keyed = false;
      } else {
        changed[changes++] = i;
      }
    }
    for (int g = 0; g < 4; ++g) {
      const int r0 = g * n + j0;
      // This is a view into products_, not a copy, so the assignments below write the matrix
      // itself.
      auto product = products_.col(s).segment(r0, k);
      if (keyed) {
        product = key_products_.col(s).segment(r0, k);
        for (int c = 0; c < changes; ++c) {
          const int i = changed[c];
          // A key value of 2 and an input of 2.5 add 0.5 times that input's column. The key's own
          // product stays untouched, so rounding errors do not build up from frame to frame.
          product += (x[i] - key[i]) * m_in_.col(i).segment(r0, k);
        }
      } else {
        product.setZero();
        AddProduct(m_in_, r0, k, x, inputs, 1, products_.col(s).data(), rows);
        // Each shard saves only its own rows. The key input cannot be replaced here, since other
        // shards may still be comparing against the old one.
        if (flags[s] != 0) key_products_.col(s).segment(r0, k) = product;
      }
    }
    // Step 1 stores the new key; shard 0 alone writes the decision.
    if (shard == 0) new_key_[static_cast<size_t>(s)] = flags[s] != 0 && !keyed;
  }
  for (int g = 0; g < 4; ++g) {
    const int r0 = g * n + j0;
    for (int s = 0; s < b; ++s) {
      // Inactive slots keep stale gate values; whatever is computed from them is replaced by the
      // backups.
      if (flags[s] != 0) gates_.col(s).segment(r0, k) = biases_.segment(r0, k);
    }
    // Adds to the input product already in products_; output_ still holds the previous frame's
    // outputs.
    AddProduct(m_rec_, r0, k, output_.data(), GetOutputCount(), b, products_.data(), rows);
    gates_.block(r0, 0, k, b) += products_.block(r0, 0, k, b);
  }
  const float limit = GetCellLimit();
  for (int s = 0; s < b; ++s) {
    for (int j = j0; j < j0 + k; ++j) {
      // The input and forget gates see the cell state from before this update, the output gate
      // below sees the new one.
      const float c = cells_(j, s);
      const float i = LstmSigmoid(gates_(3 * n + j, s) + c * v_ic_(j));
      const float f = LstmSigmoid(gates_(2 * n + j, s) + c * v_fc_(j));
      const float u = LstmTanh(gates_(n + j, s));
      float next = f * c + u * i;
      // With a limit of 0.3, a sum of 0.45 is stored as 0.3, and the next frame starts from there.
      if (limit < next) next = limit;
      if (next < -limit) next = -limit;
      cells_(j, s) = next;
    }
    for (int j = j0; j < j0 + k; ++j) {
      const float c = cells_(j, s);
      const float x = Clip(gates_(j, s) + c * v_oc_(j));
      // The output gate's pre-activation is read before its row is overwritten. The quotient is
      // tanh times sigmoid in one division.
      gates_(j, s) = LstmTanh(c) / (expf(-x) + 1.0f);
    }
    if (flags[s] != 0) {
      cell_backup_.col(s).segment(j0, k) = cells_.col(s).segment(j0, k);
    } else {
      cells_.col(s).segment(j0, k) = cell_backup_.col(s).segment(j0, k);
    }
  }
}

void LstmLayerCpu::StoreKeys(int b, const float* input, int shard, int shards) {
  const int inputs = GetInputCount();
  int i0, k;
  if (!ShardRange(inputs, shard, shards, &i0, &k)) return;
  for (int s = 0; s < b; ++s) {
    // Set in step 0 for active slots whose input was multiplied in full; for the others the old
    // key stays valid.
    if (new_key_[static_cast<size_t>(s)] == 0) continue;
    const float* x = input + static_cast<size_t>(s) * inputs;
    std::copy(x + i0, x + i0 + k, key_inputs_.col(s).data() + i0);
    // Only shard 0 reads or writes the flags in this step.
    if (shard == 0) has_key_[static_cast<size_t>(s)] = 1;
  }
}

void LstmLayerCpu::UpdateRecurrent(int b, const int* flags, int shard, int shards) {
  const int o = GetOutputCount();
  int o0, k;
  if (!ShardRange(o, shard, shards, &o0, &k)) return;
  const int n = GetCellCount();
  for (int s = 0; s < b; ++s) {
    float* y = output_.data() + static_cast<size_t>(s) * o + o0;
    if (HasProjectionMatrix()) {
      // AddProduct accumulates, so the rows must start from zero.
      std::fill(y, y + k, 0.0f);
    } else {
      // Without a projection the output count is the cell count (the walk
      // requires "_w_ph" otherwise).
      for (int r = 0; r < k; ++r) y[r] = gates_(o0 + r, s);
    }
  }
  if (HasProjectionMatrix()) {
    // Only the first n rows of each gates_ column, the cell outputs, enter the product; 4n is the
    // distance from one slot to the next.
    AddProduct(m_proj_, o0, k, gates_.data(), 4 * n, b, output_.data(), o);
  }
  for (int s = 0; s < b; ++s) {
    float* y = output_.data() + static_cast<size_t>(s) * o + o0;
    float* backup = output_backup_.data() + static_cast<size_t>(s) * o + o0;
    if (flags[s] != 0) {
      std::copy(y, y + k, backup);
    } else {
      // Puts back the output of the last active frame, which step 0 will read again as the
      // recurrent input.
      std::copy(backup, backup + k, y);
    }
  }
}

}  // namespace portable_lstm
