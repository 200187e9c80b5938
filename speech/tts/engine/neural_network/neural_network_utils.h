// NeuralNetworkUtils: one network input column from the linguistic features
// of a specification, and the extra inputs that tell an acoustic network
// where a frame lies in its specification and how long that is.
//
// A column holds, from row 0 down: one value per bool feature (1 or 0), one
// per int feature v (the logistic 1 / (1 + e^-v)), the float features as
// they are, then the extra inputs; string features are not used. The extra
// inputs of a frame are ExtraFeatureSize() values: the coarse code of the
// frame's position (coarse_coding_length values) and the logistic of the
// specification's duration in seconds.
//
// Every operation is const and returns false after an ERROR line
// ("condition failed: ..." or "Error: !(...)") on a bad argument.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_NEURAL_NETWORK_UTILS_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_NEURAL_NETWORK_UTILS_H_

#include <vector>

#include "Eigen/Core"
#include "speech/tts/engine/utterance/features.pb.h"

namespace speech {
namespace tts {

class NeuralNetworkUtils {
 public:
  // `coarse_coding_length`: values of the frame-position code (the model
  // resource's frame_position_code_length for acoustic networks, 0 for
  // duration networks).
  explicit NeuralNetworkUtils(int coarse_coding_length)
      : coarse_coding_length_(coarse_coding_length) {}

  // coarse_coding_length + 1; callers size the extra inputs with it.
  int ExtraFeatureSize() const { return coarse_coding_length_ + 1; }

  // Writes the column of `features` and `extra_features` into column
  // `column` of `frame`, every other row of that column 0. Fails for a null
  // matrix, a column outside it, or a number of values other than its rows
  // (then nothing is written beyond the column's own rows).
  bool FeatureToFrame(const FeatureData& features,
                      const std::vector<float>& extra_features, int column,
                      Eigen::MatrixXf* frame) const;

  // Writes the raised-cosine code of `value` / `max_value` (1 when the
  // maximum is 0) into the first `code_length` elements of `code`; with a
  // code length of 1 the raw value. Fails for a negative length, a null or
  // short vector, or a normalised value above 1 (or NaN).
  bool CoarseCoding(float value, float max_value, int code_length,
                    std::vector<float>* code) const;

  // The extra inputs of frame `frame_index` of a specification of
  // `num_frames` frames lasting `dur` seconds, into the first
  // ExtraFeatureSize() elements of `extra_features`. Fails for a duration
  // or frame count that is not positive, a frame index beyond the last
  // frame, or a vector shorter than ExtraFeatureSize().
  bool SetExtraFeatures(float dur, int num_frames, int frame_index,
                        std::vector<float>* extra_features) const;

 private:
  int coarse_coding_length_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_NEURAL_NETWORK_UTILS_H_
