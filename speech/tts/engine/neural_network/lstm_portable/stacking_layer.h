// Lowers the frame rate: every stacking_factor (k) consecutive input frames
// become one output frame, frame i of a group in rows n * i to n * i + n - 1
// (n the input width); a last incomplete group is padded with zeros. No
// activation and no weights of its own: the incoming connection's weights
// become the identity at the first backward pass. One batch entry only.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_STACKING_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_STACKING_LAYER_H_

#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class StackingLayer : public Layer {
 public:
  // The layer description must carry the StackingLayerSpec extension (a
  // fatal check). An activation other than linear, or a stacking_factor
  // below 1 or making more than 2^24 output units, refuses the layer.
  StackingLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~StackingLayer() override;

  // The input width times k.
  int num_output_units(const std::string& endpoint) const override;
  using Layer::ForwardPass;
  // y_: k * n rows, ceil(T / k) columns.
  void ForwardPass(const Matrix& input) override;
  // Training: each input frame takes its rows of its group's error.
  void BackwardPass() override;

 private:
  StackingLayerSpec stacking_spec_;
  int stacking_factor_ = 1;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_STACKING_LAYER_H_
