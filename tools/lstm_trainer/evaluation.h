// Held-out figures of a trained model against the teacher, each beside the
// mean predictor (the model's output means for every frame) in the same
// run.
//
// Durations (one target, the phone's duration in seconds): RMSE in ms and
// the correlation of predicted and teacher durations (0 for a constant
// prediction). Acoustics (targets laid out as `mcep` mel-cepstra c0...,
// `bap` band aperiodicities, the natural log of F0, one voicing value that
// is voiced when at least 0), on the teacher's durations so that the
// frames align: the mel-cepstral distortion in dB without c0, averaged
// over frames, (10 / ln 10) * sqrt(2 * sum over d >= 1 of (c_d - c'_d)^2);
// the F0 RMSE in cents over frames voiced in both; the voicing error in
// percent of frames.
#ifndef TOOLS_LSTM_TRAINER_EVALUATION_H_
#define TOOLS_LSTM_TRAINER_EVALUATION_H_

#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"
#include "tools/lstm_trainer/training_data.h"

namespace lstm_trainer {

enum class ModelKind { kDurations, kAcoustics };

struct Figure {
  std::string name;   // "phone duration RMSE", ...
  std::string unit;   // "ms", ...
  double model = 0;
  double mean_predictor = 0;
};

// The figures of `model` over `heldout`; false (with `error`) when the
// model does not build, its statistics or dimensions do not fit the data,
// or the layout does not fit the targets. `predictions` (may be null) gets
// the model's denormalised outputs, one matrix (targets x frames) per
// sentence.
bool Evaluate(const lstm_portable::SerializedModel& model, const std::vector<Sequence>& heldout,
              ModelKind kind, int mcep, int bap, std::vector<Figure>* figures,
              std::string* error, std::vector<Eigen::MatrixXf>* predictions = nullptr);

// "name: X unit (mean predictor Y unit, ratio R)"; the ratio is "-" when
// the mean predictor's figure is 0.
std::string FigureLine(const Figure& figure);

}  // namespace lstm_trainer

#endif  // TOOLS_LSTM_TRAINER_EVALUATION_H_
