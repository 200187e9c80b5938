// Test fixture: one set of weights of an input -> LSTM -> linear output
// chain (or, with no cells, input straight to output), written as a model
// file of either package, so that both network runtimes run the same
// function. Weights are uniform in [-scale, scale] from a seeded generator
// (scale 0: zero weights, whose outputs are the output means).
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_CHAIN_MODEL_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_CHAIN_MODEL_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Eigen/Core"
#include "speech/lstm/model.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace speech {
namespace tts {
namespace testing {

struct LstmChainModel {
  int inputs = 0;
  int cells = 0;  // 0: no LSTM layer
  int outputs = 0;
  // The matrices by name: h_in, h_bias, h_w_mh, h_w_lc, h_w_fc, h_w_oc (with
  // cells), out_h or out_in, out_bias.
  std::vector<std::pair<std::string, Eigen::MatrixXf>> weights;
  std::vector<float> input_means, input_std_devs, output_means, output_std_devs;

  // The weights under `name` (replaced by the new value when given).
  Eigen::MatrixXf* Find(const std::string& name);
};

// A chain of the given sizes; input statistics mean 0.1 * i, deviation
// 1 + 0.5 * (i % 3); output means `output_mean` + 0.01 * o, deviation
// 0.5 + 0.1 * (o % 4).
LstmChainModel RandomLstmChain(int inputs, int cells, int outputs, float scale, uint32_t seed,
                               float output_mean = 0.0f);

lstm::SerializedModel ToLstmModel(const LstmChainModel& chain);
lstm_portable::SerializedModel ToPortableModel(const LstmChainModel& chain);

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_CHAIN_MODEL_H_
