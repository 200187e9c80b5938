// The LSTM voice's training pairs as the trainer reads them and the teacher
// tool writes them: one NNDataUtteranceRawProto (binary) per sentence, whose
// `input` and `output` hold num_frames vectors of input_dim and output_dim
// little-endian float32 values each, frame after frame (frame-major), and
// one NNDataStatsProto (binary) over the training sentences. A data list is
// a text file naming one utterance file per line, relative to the list's
// own directory unless absolute; empty lines are skipped. The training
// sentences are held with packed inputs.
#ifndef TOOLS_LSTM_TRAINER_TRAINING_DATA_H_
#define TOOLS_LSTM_TRAINER_TRAINING_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Eigen/Core"
#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/sonel/voice_building/nn/trainer/nn_data_raw.pb.h"
#include "speech/sonel/voice_building/nn/trainer/nn_data_stats.pb.h"

namespace lstm_trainer {

// Frame inputs held as their key columns (lstm_portable::matrix::KeyColumns) and
// each other column's values in its changed rows: a phone's features repeat
// through its frames, so this takes about a tenth of the dense matrix's
// memory. Unpack gives back the dense matrix bit for bit.
class PackedColumns {
 public:
  PackedColumns() = default;
  explicit PackedColumns(const Eigen::MatrixXf& columns);

  Eigen::Index rows() const { return keys_.rows(); }
  Eigen::Index cols() const { return static_cast<Eigen::Index>(runs_.key_of.size()); }
  // x -> (x - mean) / sd in every row, value by value as on the dense matrix.
  void Normalise(const Eigen::VectorXf& mean, const Eigen::VectorXf& sd);
  void Unpack(Eigen::MatrixXf* columns) const;

 private:
  lstm_portable::matrix::KeyColumns runs_;
  Eigen::MatrixXf keys_;
  std::vector<float> changed_values_;  // beside runs_.changed_rows
};

// One sentence: inputs (input_dim x frames) and targets (output_dim x
// frames), one column per frame. The inputs are either `input` or, read
// with packed inputs, `packed_input` (then `input` is empty).
struct Sequence {
  Eigen::MatrixXf input;
  Eigen::MatrixXf target;
  PackedColumns packed_input;

  bool packed() const { return packed_input.cols() > 0; }
  Eigen::Index input_rows() const { return packed() ? packed_input.rows() : input.rows(); }
  Eigen::Index frames() const { return packed() ? packed_input.cols() : input.cols(); }
  // The dense inputs: `input`, or the packed ones unpacked into *buffer.
  const Eigen::MatrixXf& Inputs(Eigen::MatrixXf* buffer) const;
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
// With `pack_inputs` each sequence's inputs are held packed. `threads`
// workers read the utterances at once; the sequences and the error are the
// same for any count.
bool ReadDataList(const std::string& list_path, std::vector<Sequence>* sequences,
                  std::string* list_bytes, std::string* error,
                  std::vector<std::string>* names = nullptr, bool pack_inputs = false,
                  int threads = 1);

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
