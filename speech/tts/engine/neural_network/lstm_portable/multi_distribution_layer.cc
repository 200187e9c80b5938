/*
 * Checks a spec made of sub-layers, then evaluates their activations, losses and gradients one
 * block of rows at a time. Initialize fills the weights, activations and offsets and sets usable_
 * last, so a spec refused half way leaves a layer whose passes abort on a check. ForwardPass
 * writes y_, and the metric and BackwardPass both read it together with the target, so a forward
 * pass has to come first. Dependencies between blocks are applied at the end, to the loss and to
 * the error alike, as a product with target rows.
 */
#include "speech/tts/engine/neural_network/lstm_portable/multi_distribution_layer.h"

#include <cmath>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

namespace {

// An extension that is not set reads as defaults and does not fail, so Initialize checks that it
// is present before anything relies on this.
const OutputLayerSpec& SubOutput(const LayerSpec& sub) {
  return sub.GetExtension(OutputLayerSpec::ext);
}

}  // namespace

// Returns a layer even when its spec was refused, so the caller has to ask valid() before running
// it. The caller owns the returned pointer.
Layer* MultiDistributionLayer::Create(const LayerSpec& spec,
                                      NeuralNetwork* network) {
  MultiDistributionLayer* layer = new MultiDistributionLayer(spec, network);
  layer->Initialize();
  return layer;
}

MultiDistributionLayer::MultiDistributionLayer(const LayerSpec& spec,
                                               NeuralNetwork* network)
    : OutputLayer(spec, network) {
  // Aborts, while the problems found by Initialize only refuse the layer.
  CHECK(output_spec_.HasExtension(MultiDistributionLayerSpec::ext));
  md_spec_ = output_spec_.GetExtension(MultiDistributionLayerSpec::ext);
}

MultiDistributionLayer::~MultiDistributionLayer() = default;

void MultiDistributionLayer::Initialize() {
  // Stays false through each early return below.
  usable_ = false;
  const int units = spec_.num_units();
  // A list of the wrong length is refused and not padded, because the metric and the gradient
  // index the weights by row without a further check.
  if (md_spec_.loss_weight_size() == 0) {
    loss_weights_.assign(units, 1.0f);
  } else if (md_spec_.loss_weight_size() != units) {
    Refuse("Check failed: md_spec_.loss_weight_size()==spec_.num_units() " +
           std::to_string(md_spec_.loss_weight_size()) + " vs " +
           std::to_string(units));
    return;
  } else {
    loss_weights_.assign(md_spec_.loss_weight().begin(),
                         md_spec_.loss_weight().end());
  }
  if (md_spec_.sub_layer_size() <= 0) {
    Refuse("Check failed: md_spec_.sub_layer_size()>0");
    return;
  }
  // Summed in 64 bits so that large counts cannot wrap round to num_units. Negative counts are
  // refused because they could cancel out: -1 and 3 would pass as 2.
  int64_t num_sublayer_units = 0;
  for (const LayerSpec& sub : md_spec_.sub_layer()) {
    if (!sub.HasExtension(OutputLayerSpec::ext)) {
      Refuse("Check failed: md_spec_.sub_layer(i).HasExtension(OutputLayerSpec::ext)");
      return;
    }
    if (sub.num_units() < 0) {
      Refuse("a sub-layer has negative num_units");
      return;
    }
    num_sublayer_units += sub.num_units();
  }
  if (num_sublayer_units != units) {
    Refuse("Check failed: num_sublayer_units==spec_.num_units() " +
           std::to_string(num_sublayer_units) + " vs " + std::to_string(units));
    return;
  }
  // Each sub-layer appends the end of its range, so there is one more offset than activations.
  // Units 2, 1, 3 give 0, 2, 3, 6.
  offsets_ = {0};
  for (const LayerSpec& sub : md_spec_.sub_layer()) {
    const OutputLayerSpec& out = SubOutput(sub);
    // Cross entropy is tied to logistic and softmax because BackwardPass skips the activation's
    // own derivative for it. The other two losses go through that derivative and so accept any
    // activation that can be created.
    const bool pairs =
        (sub.activation() == ACTIVATION_SOFTMAX &&
         out.loss_function() == LOSS_CROSS_ENTROPY) ||
        (sub.activation() == ACTIVATION_LOGISTIC &&
         out.loss_function() == LOSS_CROSS_ENTROPY) ||
        out.loss_function() == LOSS_ITAKURA_SAITO_DIVERGENCE ||
        out.loss_function() == LOSS_SQUARED_ERROR;
    if (!pairs) {
      Refuse(
          "Check failed: (sub_layer_spec.activation() == ACTIVATION_SOFTMAX && "
          "sub_outlayer_spec.loss_function() == LOSS_CROSS_ENTROPY) || "
          "(sub_layer_spec.activation() == ACTIVATION_LOGISTIC && "
          "sub_outlayer_spec.loss_function() == LOSS_CROSS_ENTROPY) || "
          "sub_outlayer_spec.loss_function() == LOSS_ITAKURA_SAITO_DIVERGENCE "
          "|| sub_outlayer_spec.loss_function() == LOSS_SQUARED_ERROR");
      return;
    }
    if (out.HasExtension(CTCLayerSpec::ext) ||
        out.HasExtension(AlignerLayerSpec::ext) ||
        out.HasExtension(RecurrentOutputLayerSpec::ext)) {
      Refuse("Not implemented.");
      return;
    }
    if (out.HasExtension(MultiDistributionLayerSpec::ext)) {
      Refuse("Not supported.");
      return;
    }
    std::unique_ptr<Activation> activation(Activation::Create(sub.activation()));
    // ForwardPass calls through these pointers without looking, so a type with no function has to
    // be caught here.
    if (activation == nullptr) {
      Refuse("sub-layer " + sub.name() + ": activation type " +
             std::to_string(sub.activation()) + " has no activation function");
      return;
    }
    activations_.push_back(std::move(activation));
    offsets_.push_back(offsets_.back() + sub.num_units());
  }
  const int subs = md_spec_.sub_layer_size();
  for (const auto& dep : md_spec_.weight_dep()) {
    // The parent needs at least one unit because ApplyDependencies takes a remainder by its unit
    // count. A child without units is accepted, as its loop does not run.
    if (dep.child() < 0 || dep.child() >= subs || dep.parent() < 0 ||
        dep.parent() >= subs ||
        md_spec_.sub_layer(dep.parent()).num_units() < 1) {
      Refuse("weight_dep (" + std::to_string(dep.child()) + ", " +
             std::to_string(dep.parent()) + ") names no sub-layer with units");
      return;
    }
  }
  // An empty list is fine and selects the unscaled Itakura-Saito form. Otherwise the list is
  // indexed by the row of the whole layer, so it must reach the last row even if only some rows
  // use it.
  if (nn_ != nullptr && !nn_->output_std_devs().empty() &&
      nn_->output_std_devs().size() < static_cast<size_t>(units)) {
    Refuse("the model has " + std::to_string(nn_->output_std_devs().size()) +
           " output standard deviations for " + std::to_string(units) +
           " rows");
    return;
  }
  usable_ = true;
}

void MultiDistributionLayer::ForwardPass(const Matrix& input) {
  CHECK(usable_) << " layer " << name() << " was refused";
  CHECK_EQ(input.rows(), spec_.num_units());
  y_.resize(input.rows(), input.cols());
  // Each activation sees only its own rows, so a softmax normalises within its sub-layer and not
  // across the layer.
  for (size_t i = 0; i < activations_.size(); ++i) {
    const int rows = offsets_[i + 1] - offsets_[i];
    y_.middleRows(offsets_[i], rows) =
        activations_[i]->Forward(input.middleRows(offsets_[i], rows));
  }
}

float MultiDistributionLayer::ComputeBeta() const {
  // Without a network the step counts as 0. Double holds whole steps exactly up to 2^53, float
  // only up to 2^24.
  const double t = nn_ == nullptr ? 0.0 : static_cast<double>(nn_->training_time_step());
  const double t0 = md_spec_.isd_time_step_t0();
  const double t1 = md_spec_.isd_time_step_t1();
  if (t < t0) return 0.0f;
  // Reached only with t0 <= t < t1, so the divisor is positive. For 100 and 200, step 150 gives
  // 0.5. If t1 is not above t0, this line is never taken and beta jumps from 0 to 1 at t0.
  if (t < t1) return static_cast<float>((t - t0) / (t1 - t0));
  return 1.0f;
}

Matrix MultiDistributionLayer::Target() const {
  // A dense target takes precedence; the sparse one is expanded only when the dense one is empty.
  Matrix target = dense_target().size() > 0 ? dense_target()
                                            : Matrix(sparse_target());
  CHECK(target.rows() == y_.rows() && target.cols() == y_.cols())
      << " target " << target.rows() << "x" << target.cols() << " vs output "
      << y_.rows() << "x" << y_.cols();
  return target;
}

void MultiDistributionLayer::ApplyDependencies(const Matrix& target,
                                               Matrix* m) const {
  // The factor is the target value itself: 0 silences the child's element in that column, and a
  // fraction scales it. A child listed with several parents collects the product of their factors.
  for (const auto& dep : md_spec_.weight_dep()) {
    const int c = dep.child(), p = dep.parent();
    const int child_units = offsets_[c + 1] - offsets_[c];
    const int parent_units = offsets_[p + 1] - offsets_[p];
    // A child of three rows under a parent of two uses parent rows 0, 1, 0.
    for (int j = 0; j < child_units; ++j) {
      m->row(offsets_[c] + j).array() *=
          target.row(offsets_[p] + j % parent_units).array();
    }
  }
}

Matrix MultiDistributionLayer::Loss() const {
  const Matrix t = Target();
  // One arm of the conditional is a temporary, so the result is a temporary in both cases; binding
  // it to the reference keeps it alive until the method returns.
  const std::vector<float>& sigma =
      nn_ == nullptr ? std::vector<float>() : nn_->output_std_devs();
  Matrix loss(t.rows(), t.cols());
  for (size_t i = 0; i < activations_.size(); ++i) {
    const int first = offsets_[i], rows = offsets_[i + 1] - offsets_[i];
    // The three arrays are views: assigning to l writes into loss, and t has to stay alive while
    // target is used.
    const auto y = y_.middleRows(first, rows).array();
    const auto target = t.middleRows(first, rows).array();
    auto l = loss.middleRows(first, rows).array();
    switch (SubOutput(md_spec_.sub_layer(static_cast<int>(i))).loss_function()) {
      case LOSS_SQUARED_ERROR:
        l = 0.5f * (y - target).square();
        break;
      case LOSS_CROSS_ENTROPY: {
        // Keeps both logarithms finite for outputs of exactly 0 or 1. BackwardPass uses the
        // unclamped outputs, so the bounds affect the metric only.
        const Eigen::ArrayXXf clamped = y.max(1e-6f).min(0.999999f);
        l = -target * clamped.log() - (1.0f - target) * (1.0f - clamped).log();
        break;
      }
      case LOSS_ITAKURA_SAITO_DIVERGENCE:
        if (sigma.empty()) {
          // Zero when output and target agree and positive otherwise; a difference of 1 costs e -
          // 2, about 0.718.
          l = (target - y).exp() - 1.0f - (target - y);
        } else {
          const float beta = ComputeBeta();
          for (int r = 0; r < rows; ++r) {
            // The deviation is looked up by layer row, hence first + r. A deviation of 4 with beta
            // 0.5 scales the difference by 2.
            const float scale = std::pow(sigma[first + r], beta);
            const Eigen::ArrayXf d =
                (target.row(r) - y.row(r)).transpose() * scale;
            l.row(r) = (d.exp() - d - 1.0f).transpose();
          }
          // A constant has no part in the gradient, so BackwardPass has no matching term. Metrics
          // from before and after beta reaches 1 are therefore not directly comparable.
          if (beta != 1.0f) l += 10.0f;
        }
        break;
      // Initialize refuses other losses, so a usable layer does not arrive here.
      default:
        LOG(FATAL) << "Loss function type not supported";
    }
  }
  ApplyDependencies(t, &loss);
  return loss;
}

float MultiDistributionLayer::CalculateMultiDistributionMetric() const {
  CHECK(usable_) << " layer " << name() << " was refused";
  const Matrix loss = Loss();
  double sum = 0.0;
  for (Eigen::Index r = 0; r < loss.rows(); ++r) {
    // Loss weights are applied here and not in Loss(); BackwardPass multiplies them in on its own,
    // so a change to the weighting has to be made in both.
    sum += loss_weights_[r] * loss.row(r).sum();
  }
  return static_cast<float>(sum);
}

void MultiDistributionLayer::BackwardPass() {
  CHECK(usable_) << " layer " << name() << " was refused";
  CHECK(output_gradients().size() == 0) << "output_gradients_ not supported";
  const Matrix t = Target();
  const std::vector<float>& sigma =
      nn_ == nullptr ? std::vector<float>() : nn_->output_std_devs();
  dy_.resize(t.rows(), t.cols());
  for (size_t i = 0; i < activations_.size(); ++i) {
    const LayerSpec& sub = md_spec_.sub_layer(static_cast<int>(i));
    const int first = offsets_[i], rows = offsets_[i + 1] - offsets_[i];
    const Matrix y = y_.middleRows(first, rows);
    const Matrix target = t.middleRows(first, rows);
    // The gradient with respect to the sub-layer's output, which the activation's Backward then
    // carries to the net input.
    Matrix g(rows, t.cols());
    switch (SubOutput(sub).loss_function()) {
      case LOSS_SQUARED_ERROR:
        for (int r = 0; r < rows; ++r) {
          g.row(r) = (y.row(r) - target.row(r)) * loss_weights_[first + r];
        }
        dy_.middleRows(first, rows) = activations_[i]->Backward(y, g);
        break;
      case LOSS_ITAKURA_SAITO_DIVERGENCE: {
        const float beta = sigma.empty() ? 0.0f : ComputeBeta();
        for (int r = 0; r < rows; ++r) {
          const float scale = sigma.empty() ? 1.0f : std::pow(sigma[first + r], beta);
          // The derivative of exp(d) - d - 1 for d = scale * (target - y). It is zero at the
          // target and negative below it: with scale and weight 1 and d = 1 it is 1 - e, about
          // -1.718.
          g.row(r) = (scale * loss_weights_[first + r]) *
                     (1.0f - ((target.row(r) - y.row(r)).array() * scale).exp())
                         .matrix();
        }
        dy_.middleRows(first, rows) = activations_[i]->Backward(y, g);
        break;
      }
      case LOSS_CROSS_ENTROPY:
        CHECK(sub.activation() == ACTIVATION_LOGISTIC ||
              sub.activation() == ACTIVATION_SOFTMAX)
            << "Activation type not supported";
        for (int r = 0; r < rows; ++r) {
          // Goes straight into dy_: the slope of the logistic, y (1 - y), cancels the same factor
          // in the derivative of the loss. Calling Backward as well would apply that slope a
          // second time.
          dy_.row(first + r) =
              (y.row(r) - target.row(r)) * loss_weights_[first + r];
        }
        break;
      default:
        LOG(FATAL) << "Loss function type not supported";
    }
  }
  // The gate is a target value and does not depend on the net input, so the gradient takes the
  // same factor as the loss.
  ApplyDependencies(t, &dy_);
}

}  // namespace lstm_portable
