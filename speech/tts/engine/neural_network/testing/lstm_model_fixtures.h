// Test fixtures: small LSTM model files as text, in either package, for the
// tests of the model files, the lstm_model tool and the networks.
//
// SmallestChainText: an input layer of 3 units connected straight to a
// linear output layer of 1 unit; zero weights, output mean 0.05.
// LstmChainText: the same input through an LSTM layer "h" of 2 cells to
// the output, with every matrix of the chain (h_in 8 x 3, h_bias 8 x 1,
// h_w_mh 8 x 2, the peepholes h_w_lc, h_w_fc and h_w_oc 2 x 1, out_h 1 x 2,
// out_bias 1 x 1), small distinct values, and training-side fields that
// the engine carries without reading (weight specifications, learning-rate
// factors, window sizes; in `lstm` also its own LSTM fields and output
// kind).
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_MODEL_FIXTURES_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_MODEL_FIXTURES_H_

#include <string>

namespace speech {
namespace tts {
namespace testing {

// `package` is "lstm" or "lstm_portable": the package the extension names
// of the text begin with.
std::string SmallestChainText(const std::string& package);
std::string LstmChainText(const std::string& package);

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_TESTING_LSTM_MODEL_FIXTURES_H_
