/*
 * Stacks delayed copies of the input: block i of the output at a step holds the input from
 * index(i) steps earlier. The constructor settles the list of delays, ResetForNewSequence sizes
 * the buffers for it, and ForwardPass shifts the history and copies the chosen blocks out.
 * BackwardPass returns each block's error to the frame it came from. Columns run step by step with
 * batch_size_ columns per step, so step s of sequence j is column s * batch_size_ + j.
 */
#include "speech/tts/engine/neural_network/lstm_portable/context_layer.h"

#include <cstdint>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

ContextLayer::ContextLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(ContextLayerSpec::ext));
  context_spec_ = spec.GetExtension(ContextLayerSpec::ext);
  bool usable = true;
  if (context_spec_.has_window_size()) {
    if (context_spec_.index_size() != 0) {
      Refuse("Check failed: context_spec_.index_size()==0");
      usable = false;
    } else if (context_spec_.window_size() < 1) {
      Refuse("window_size " + std::to_string(context_spec_.window_size()) +
             " is below 1");
      usable = false;
    } else if (context_spec_.window_size() > kMaxFrames) {
      Refuse("window_size " + std::to_string(context_spec_.window_size()) +
             " is above the most frames a context layer stacks, " + std::to_string(kMaxFrames));
      usable = false;
    } else {
      // A window is turned into plain offsets, so a size of 3 becomes 0, 1, 2 and the rest of the
      // class reads only the index list.
      for (int i = 0; i < context_spec_.window_size(); ++i) {
        context_spec_.add_index(i);
      }
    }
  } else if (context_spec_.index_size() == 0) {
    Refuse("Check failed: context_spec_.index_size()>0");
    usable = false;
  } else {
    for (int i = 0; i < context_spec_.index_size() && usable; ++i) {
      if (context_spec_.index(i) < 0) {
        Refuse("Check failed: context_spec_.index(i)>=0");
        usable = false;
      } else if (context_spec_.index(i) >= kMaxFrames) {
        Refuse("offset " + std::to_string(context_spec_.index(i)) +
               " is beyond the most frames a context layer stacks, " +
               std::to_string(kMaxFrames));
        usable = false;
      } else if (!(i == 0 ||
                   context_spec_.index(i) > context_spec_.index(i - 1))) {
        // Offsets must rise strictly, because history_length below takes the last one as the
        // largest.
        Refuse(
            "Check failed: i == 0 || context_spec_.index(i) > "
            "context_spec_.index(i - 1)");
        usable = false;
      }
    }
  }
  // Widened to 64 bits before multiplying, so a large product cannot overflow int and slip under
  // the limit.
  if (usable && static_cast<int64_t>(context_spec_.index_size()) * spec.num_units() > kMaxUnits) {
    Refuse(std::to_string(context_spec_.index_size()) + " frames of " +
           std::to_string(spec.num_units()) + " units are above the most units of a layer, " +
           std::to_string(kMaxUnits));
    usable = false;
  }
  // A refused layer keeps no offsets: the reset then skips its buffers and ForwardPass stops at
  // its check.
  if (!usable) context_spec_.clear_index();
  num_context_frames = context_spec_.index_size();
  // Offsets 0, 2, 5 give three blocks but a history of six frames, since the skipped delays must
  // be held too.
  history_length =
      num_context_frames == 0
          ? 0
          : context_spec_.index(num_context_frames - 1) + 1;
}

int ContextLayer::num_output_units(const std::string&) const {
  return num_context_frames * num_input_units();
}

void ContextLayer::ResetForNewSequence(int sequence_length) {
  Layer::ResetForNewSequence(sequence_length);
  int n = sequence_length;
  if (n == 0) {
    CHECK(nn_ != nullptr);
    n = nn_->batch_size() * nn_->bptt_steps();
  }
  // Only added entries become true; flags already present keep their value.
  reset_flags.resize(n, true);
  if (num_context_frames > 0) {
    const Eigen::Index columns = static_cast<Eigen::Index>(batch_size_) * bptt_steps_;
    matrix::Fill(&history, num_input_units() * history_length, columns, 0);
    matrix::Fill(&y_, num_input_units() * num_context_frames, columns, 0);
  }
}

void ContextLayer::UpdateSequence(int batch_index, bool reset) {
  CHECK(batch_index >= 0 && static_cast<size_t>(batch_index) < reset_flags.size());
  reset_flags[batch_index] = reset;
}

void ContextLayer::ForwardPass() {
  CHECK_EQ(in_connections_.size(), 1);
  const Connection& connection = in_connections_[0];
  x_ = std::get<0>(connection)->Output(std::get<1>(connection)).ToDense();
  ForwardPass(x_);
}

void ContextLayer::ForwardPass(const Matrix& input) {
  if (!in_connections_.empty()) {
    const Connection& connection = in_connections_[0];
    CHECK_EQ(num_input_units(), std::get<0>(connection)->num_output_units( std::get<1>(connection)));
  }
  const int input_size = static_cast<int>(input.rows());
  CHECK_EQ(input_size, num_input_units());
  CHECK(num_context_frames > 0) << " layer " << name() << " was refused";
  const Eigen::Index u = num_input_units();
  const Eigen::Index b = batch_size_;
  const Eigen::Index steps = bptt_steps_;
  // Rows of all frames but the newest. With history_length 1 this is 0 and the shifts below copy
  // nothing.
  const Eigen::Index carried = u * (history_length - 1);
  CHECK_EQ(history.cols(), b * steps) << " (reset the layer for the sequence)";
  CHECK_EQ(input.cols(), history.cols());
  for (Eigen::Index j = 0; j < b; ++j) {
    CHECK_LT(static_cast<size_t>(j), reset_flags.size());
    // The flag is not cleared here, so it applies to each later pass until UpdateSequence changes
    // it.
    if (reset_flags[j]) {
      history.block(u, j, carried, 1).setZero();
    } else {
      // The last step of the previous pass must be read before the new input overwrites the top
      // rows. The copy is needed because with a single step the source and destination overlap in
      // one column.
      const Matrix last = history.block(0, (steps - 1) * b + j, carried, 1);
      history.block(u, j, carried, 1) = last;
    }
  }
  history.topRows(u) = input;
  // Steps must go upwards, as each takes its past from the finished column before it. With three
  // frames of history, step 2 ends up holding inputs 2, 1, 0 from the top down.
  for (Eigen::Index s = 1; s < steps; ++s) {
    history.block(u, s * b, carried, b) = history.block(0, (s - 1) * b, carried, b);
  }
  for (int i = 0; i < num_context_frames; ++i) {
    // With offsets 0, 2 and 4 input units, output rows 4 to 7 come from history rows 8 to 11.
    y_.middleRows(i * u, u) = history.middleRows(context_spec_.index(i) * u, u);
  }
}

void ContextLayer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  Matrix error;
  ComputeOutputError(kDefaultOutputEndpoint, &error);
  SetIncomingWeightsToIdentity();
  const Eigen::Index u = num_input_units();
  const Eigen::Index b = batch_size_;
  const Eigen::Index steps = bptt_steps_;
  CHECK_EQ(error.rows(), u * num_context_frames);
  CHECK_EQ(error.cols(), b * steps);
  // Output step s holds input frame s - k in block i: that frame gathers the
  // block's error. Frames before this pass (carried history) get none.
  dy_ = Matrix::Zero(u, b * steps);
  for (int i = 0; i < num_context_frames; ++i) {
    const Eigen::Index k = context_spec_.index(i);
    // With k = 2 and 5 steps, output steps 2 to 4 feed input steps 0 to 2; a delay of steps or
    // more adds nothing. Errors are summed because one input frame can appear in several blocks.
    for (Eigen::Index s = k; s < steps; ++s) {
      dy_.middleCols((s - k) * b, b) += error.block(i * u, s * b, u, b);
    }
  }
}

void ContextLayer::GetState(std::map<std::string, Matrix>*) const {
  LOG(FATAL) << "not implemented";
}

void ContextLayer::SetState(const std::map<std::string, Matrix>&) {
  LOG(FATAL) << "not implemented";
}

}  // namespace lstm_portable
