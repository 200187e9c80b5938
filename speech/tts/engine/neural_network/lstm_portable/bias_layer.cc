/*
 * Sizes and fills the bias output at each sequence reset, which is why the layer's forward passes
 * can be empty and still leave valid output.
 */
#include "speech/tts/engine/neural_network/lstm_portable/bias_layer.h"

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

void BiasLayer::ResetForNewSequence(int sequence_length) {
  int columns = sequence_length;
  if (sequence_length == 0) {
    CHECK(nn_ != nullptr);
    columns = nn_->batch_size() * nn_->bptt_steps();
  }
  matrix::Fill(&y_, 1, columns, 1);
}

}  // namespace lstm_portable
