// The LSTM voice's training pairs as the trainer reads them and the teacher
// tool writes them: one NNDataUtteranceRawProto (binary) per sentence, whose
// `input` and `output` hold num_frames vectors of input_dim and output_dim
// little-endian float32 values each, frame after frame (frame-major), and
// one NNDataStatsProto (binary) over the training sentences. A data list is
// a text file naming one utterance file per line, relative to the list's
// own directory unless absolute; empty lines are skipped.
#ifndef TOOLS_LSTM_TRAINER_TRAINING_DATA_H_
#define TOOLS_LSTM_TRAINER_TRAINING_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Eigen/Core"
#include "speech/sonel/voice_building/nn/trainer/nn_data_raw.pb.h"
#include "speech/sonel/voice_building/nn/trainer/nn_data_stats.pb.h"

namespace lstm_trainer {

// One sentence: inputs (input_dim x frames) and targets (output_dim x
// frames), one column per frame.
struct Sequence {
  Eigen::MatrixXf input;
  Eigen::MatrixXf target;
};

// The raw message of a sequence (the byte layout above).
speech::sonel::nn::NNDataUtteranceRawProto EncodeSequence(const Sequence& sequence);
// The sequence of a raw message; false (with `error`) when a dimension is
// not positive or the byte strings do not hold exactly num_frames vectors.
bool DecodeSequence(const speech::sonel::nn::NNDataUtteranceRawProto& raw, Sequence* sequence,
                    std::string* error);

// Reads every utterance of a data list; false with `error` naming the file
// at the first that cannot be read or decoded, or whose dimensions differ
// from the first one's. `list_bytes` (may be null) gets the list's own
// contents, for provenance hashes; `names` (may be null) each utterance's
// line of the list.
bool ReadDataList(const std::string& list_path, std::vector<Sequence>* sequences,
                  std::string* list_bytes, std::string* error,
                  std::vector<std::string>* names = nullptr);

// Per-dimension statistics (occupancy, mean, variance, min, max) of the
// input and target columns of sequences, accumulated in double precision
// in the order they are added, frame by frame. The first sequence fixes
// the dimensions; Add refuses (false) one of other dimensions.
class StatsAccumulator {
 public:
  bool Add(const Sequence& sequence);
  speech::sonel::nn::NNDataStatsProto Stats() const;

 private:
  struct Stream {
    std::vector<double> sum, square, low, high;
  };
  Stream input_, target_;
  double frames_ = 0;
  bool sized_ = false;
};

// The statistics of `sequences` added in order.
speech::sonel::nn::NNDataStatsProto ComputeStats(const std::vector<Sequence>& sequences);

// The normalisation of one stream: the means and the standard deviations
// (square roots of the variances), a deviation that is not finite or not
// above 1e-6 times max(1, |mean|) (a constant dimension, whose variance is
// 0 or rounding noise) replaced by 1, since the predictors refuse 0. False (with `error`) when the lengths differ from `dim`.
bool Normalisation(const speech::sonel::nn::NNDataVectorStatsProto& stats, int dim,
                   std::vector<float>* means, std::vector<float>* std_devs, std::string* error);

// FNV-1a (64 bits) of `bytes`, as 16 hex digits: the provenance's hashes.
std::string HashHex(const std::string& bytes);

}  // namespace lstm_trainer

#endif  // TOOLS_LSTM_TRAINER_TRAINING_DATA_H_
