// Initial values of weight matrices.
//
// Both functions draw from the C library's process-wide lrand48 stream.
// SetGaussian reseeds it with srand48(814) at every call, so every Gaussian
// matrix of one shape gets the same values and uniform draws made after it
// continue from that seed. (The vocoders keep generators of their own, and
// the signal-processing noise that uses this stream reseeds it before every
// use, so drawing or reseeding here does not change their output.)
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RANDOM_WEIGHTS_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RANDOM_WEIGHTS_H_

#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_portable {

// One uniform value in [-1, 1): lrand48() * 2^-30 - 1.
float UniformDraw();

// A rows x cols matrix drawn as `spec` says: uniform (times weight_range),
// Glorot-uniform or Gaussian (times std_dev) values, optionally reshaped in
// their singular values (spectral_radius, max_gain, min_gain), shifted
// (offset), thinned (sparsity) and given an identity part. Contradictory
// specs are fatal checks.
Matrix RandomWeights(int rows, int cols, const RandomMatrixSpec& spec);

// Overwrites every entry of `m` with a standard normal value (polar method),
// after srand48(814).
void SetGaussian(Matrix* m);

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_RANDOM_WEIGHTS_H_
