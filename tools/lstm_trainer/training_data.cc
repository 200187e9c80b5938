/*
 * Turns sentences between their raw message form, dense matrices and a packed form, and gathers
 * the statistics the trainer normalises with. A data list is read by several threads: each file is
 * parsed, decoded and perhaps packed into its own slot, then the slots are checked in list order
 * before the caller gets them. StatsAccumulator sums the values of the sequences it is given, and
 * Normalisation turns its result into means and divisors for PackedColumns::Normalise. Failures
 * are returned as false, mostly with a message, and a list that fails leaves the caller's
 * sequences as they were.
 */
#include "tools/lstm_trainer/training_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "file/file.h"

namespace lstm_trainer {
namespace {

using speech::sonel::nn::NNDataStatsProto;
using speech::sonel::nn::NNDataUtteranceRawProto;
using speech::sonel::nn::NNDataVectorStatsProto;

// Float32 values, little-endian, column after column of `m`.
std::string PackColumns(const Eigen::MatrixXf& m) {
  std::string bytes(static_cast<size_t>(m.size()) * 4, '\0');
  size_t at = 0;
  for (Eigen::Index c = 0; c < m.cols(); ++c) {
    for (Eigen::Index r = 0; r < m.rows(); ++r) {
      uint32_t bits;
      const float value = m(r, c);
      std::memcpy(&bits, &value, 4);
      // Shifting the bits out, lowest byte first, gives the same bytes on a host of either byte
      // order: 1.0f has the bits 0x3f800000 and is written as 00 00 80 3f.
      for (int k = 0; k < 4; ++k) bytes[at++] = static_cast<char>((bits >> (8 * k)) & 0xff);
    }
  }
  return bytes;
}

bool UnpackColumns(const std::string& bytes, int rows, int cols, Eigen::MatrixXf* m) {
  // `rows` must be positive, which DecodeSequence checks first. The division bounds `cols` by the
  // bytes really present, so a product that wraps cannot match by chance, and the product then
  // refuses leftover bytes. For 2 rows and 3 columns, 24 bytes pass; 25 pass the division (25 / 4
  // / 2 = 3) but fail the exact size. Both tests come before the resize, so false dimensions
  // allocate nothing.
  if (bytes.size() / 4 / static_cast<size_t>(rows) != static_cast<size_t>(cols) ||
      bytes.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols) * 4) {
    return false;
  }
  m->resize(rows, cols);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (Eigen::Index c = 0; c < cols; ++c) {
    for (Eigen::Index r = 0; r < rows; ++r, p += 4) {
      // The casts come before the shifts because a byte would otherwise be promoted to a signed
      // int, which a top byte of 0x80 or more does not fit after a shift by 24.
      const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
      float value;
      std::memcpy(&value, &bits, 4);
      (*m)(r, c) = value;
    }
  }
  return true;
}

// Adds every column of `m` to running totals held per row. The four vectors must already have
// m.rows() entries, with `lo` at +infinity and `hi` at -infinity at the start, so that the first
// value replaces both.
void Accumulate(const Eigen::MatrixXf& m, std::vector<double>* sum, std::vector<double>* sq,
                std::vector<double>* lo, std::vector<double>* hi) {
  for (Eigen::Index c = 0; c < m.cols(); ++c) {
    for (Eigen::Index r = 0; r < m.rows(); ++r) {
      const double v = m(r, c);
      (*sum)[r] += v;
      (*sq)[r] += v * v;
      (*lo)[r] = std::min((*lo)[r], v);
      (*hi)[r] = std::max((*hi)[r], v);
    }
  }
}

void Fill(double frames, const std::vector<double>& sum, const std::vector<double>& sq,
          const std::vector<double>& lo, const std::vector<double>& hi,
          NNDataVectorStatsProto* stats) {
  stats->set_occ(frames);
  for (size_t d = 0; d < sum.size(); ++d) {
    const double mean = frames > 0 ? sum[d] / frames : 0.0;
    // The mean of the squares less the square of the mean: the values 1 and 3 give sum 4 and
    // squares 10, so mean 2 and variance 10 / 2 - 4 = 1. Rounding can bring the difference just
    // below 0 for a constant dimension, and the square root taken later would then be NaN, hence
    // the clamp.
    const double variance = frames > 0 ? std::max(0.0, sq[d] / frames - mean * mean) : 0.0;
    stats->add_mean(mean);
    stats->add_variance(variance);
    stats->add_min(lo[d]);
    stats->add_max(hi[d]);
    stats->add_occs(frames);
  }
}

}  // namespace

NNDataUtteranceRawProto EncodeSequence(const Sequence& sequence) {
  NNDataUtteranceRawProto raw;
  raw.set_num_frames(static_cast<int>(sequence.input.cols()));
  raw.set_input_dim(static_cast<int>(sequence.input.rows()));
  raw.set_output_dim(static_cast<int>(sequence.target.rows()));
  raw.set_input(PackColumns(sequence.input));
  raw.set_output(PackColumns(sequence.target));
  return raw;
}

bool DecodeSequence(const NNDataUtteranceRawProto& raw, Sequence* sequence, std::string* error) {
  if (raw.num_frames() <= 0 || raw.input_dim() <= 0 || raw.output_dim() <= 0) {
    *error = "frame count and dimensions must be positive";
    return false;
  }
  // The input is unpacked before the output is looked at, so a refused message may leave
  // sequence->input already overwritten.
  if (!UnpackColumns(raw.input(), raw.input_dim(), raw.num_frames(), &sequence->input) ||
      !UnpackColumns(raw.output(), raw.output_dim(), raw.num_frames(), &sequence->target)) {
    *error = "the vectors do not hold num_frames frames";
    return false;
  }
  return true;
}

PackedColumns::PackedColumns(const Eigen::MatrixXf& columns) {
  lstm_portable::matrix::FindKeyColumns(columns, std::numeric_limits<size_t>::max(), &runs_);
  keys_ = lstm_portable::matrix::KeyColumnsOf(columns, runs_);
  changed_values_.reserve(runs_.changed_rows.size());
  for (Eigen::Index j = 0; j < columns.cols(); ++j) {
    // The entries offsets[j] up to but not including offsets[j + 1] belong to column j. With
    // offsets 0, 0, 2, column 0 equals its key column and column 1 differs from its own in two
    // rows. Values are pushed in this order so that changed_values_[d] belongs to changed_rows[d].
    for (int64_t d = runs_.offsets[static_cast<size_t>(j)];
         d < runs_.offsets[static_cast<size_t>(j) + 1]; ++d) {
      changed_values_.push_back(columns(runs_.changed_rows[static_cast<size_t>(d)], j));
    }
  }
  runs_.changed_rows.shrink_to_fit();
}

void PackedColumns::Normalise(const Eigen::VectorXf& mean, const Eigen::VectorXf& sd) {
  // Each value is scaled by its row's mean and deviation alone, so the key columns and the changed
  // values can be scaled separately without unpacking. Both must be done, or Unpack would mix raw
  // and normalised rows. `sd` must hold no zero; Normalisation gives none.
  keys_ = ((keys_.colwise() - mean).array().colwise() / sd.array()).matrix();
  for (size_t d = 0; d < changed_values_.size(); ++d) {
    const int32_t r = runs_.changed_rows[d];
    changed_values_[d] = (changed_values_[d] - mean(r)) / sd(r);
  }
}

void PackedColumns::Unpack(Eigen::MatrixXf* columns) const {
  columns->resize(rows(), cols());
  for (Eigen::Index j = 0; j < cols(); ++j) {
    // The whole key column goes in first and the changed rows are then written over it; the other
    // order would lose them.
    columns->col(j) = keys_.col(runs_.key_of[static_cast<size_t>(j)]);
    for (int64_t d = runs_.offsets[static_cast<size_t>(j)];
         d < runs_.offsets[static_cast<size_t>(j) + 1]; ++d) {
      (*columns)(runs_.changed_rows[static_cast<size_t>(d)], j) =
          changed_values_[static_cast<size_t>(d)];
    }
  }
}

const Eigen::MatrixXf& Sequence::Inputs(Eigen::MatrixXf* buffer) const {
  // The result refers either to the member or to the caller's buffer, so it is valid only while
  // both live and until the buffer is filled again.
  if (!packed()) return input;
  packed_input.Unpack(buffer);
  return *buffer;
}

namespace {

// One utterance of a list read, decoded and (with `pack_inputs`) packed;
// false with `error` naming the file.
bool ReadUtterance(const std::string& path, bool pack_inputs, Sequence* sequence,
                   std::string* error) {
  std::string bytes;
  std::string why;
  if (!file::ReadToolInput(path, &bytes, &why)) {
    *error = "cannot read " + why;
    return false;
  }
  NNDataUtteranceRawProto raw;
  if (!raw.ParseFromString(bytes)) {
    *error = path + ": not an NNDataUtteranceRawProto";
    return false;
  }
  // Swapping with an empty string releases the file's bytes, which clear() need not do, before the
  // matrices are allocated. Each worker holds one utterance this way.
  std::string().swap(bytes);
  if (!DecodeSequence(raw, sequence, &why)) {
    *error = path + ": " + why;
    return false;
  }
  if (pack_inputs) {
    sequence->packed_input = PackedColumns(sequence->input);
    // Emptied only after packing has read it, so that the dense copy does not stay in memory
    // beside the packed one.
    Eigen::MatrixXf().swap(sequence->input);
  }
  return true;
}

}  // namespace

bool ReadDataList(const std::string& list_path, std::vector<Sequence>* sequences,
                  std::string* list_bytes, std::string* error, std::vector<std::string>* names,
                  bool pack_inputs, int threads) {
  std::string list;
  if (std::string why; !file::ReadToolInput(list_path, &list, &why)) {
    *error = "cannot read " + why;
    return false;
  }
  if (list_bytes != nullptr) *list_bytes = list;
  const size_t slash = list_path.rfind('/');
  // The slash is kept, so names can simply be appended: "a/b/list.txt" gives "a/b/", and a bare
  // "list.txt" gives an empty prefix.
  const std::string dir = slash == std::string::npos ? "" : list_path.substr(0, slash + 1);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    if (!name.empty()) lines.push_back(std::move(name));
  }
  // Utterance i goes to worker i mod threads; each keeps its first error,
  // and the list's first failing utterance is the one reported.
  std::vector<Sequence> read(lines.size());
  std::vector<std::string> errors(lines.size());
  // lines.size() stands for "no failure", being larger than any index. A thread count below 1 is
  // taken as 1.
  std::vector<size_t> first_failure(static_cast<size_t>(std::max(1, threads)), lines.size());
  // Workers write only to their own elements of the shared vectors, so no lock is needed. Each
  // goes upwards and stops at its first failure, so the smallest of these is the list's first, and
  // everything before it has been read. With two workers failing at 3 and 4, utterance 3 is
  // reported.
  auto work = [&](size_t worker, size_t step) {
    for (size_t i = worker; i < lines.size(); i += step) {
      const std::string& name = lines[i];
      const std::string path = name[0] == '/' ? name : dir + name;
      if (!ReadUtterance(path, pack_inputs, &read[i], &errors[i])) {
        first_failure[worker] = i;
        return;
      }
    }
  };
  const size_t step = first_failure.size();
  std::vector<std::thread> pool;
  for (size_t w = 1; w < step; ++w) pool.emplace_back(work, w, step);
  // Worker 0 runs on the calling thread, so one thread starts no others. The joins must come
  // before the results are looked at.
  work(0, step);
  for (std::thread& t : pool) t.join();
  const size_t failed = *std::min_element(first_failure.begin(), first_failure.end());
  // The utterances before the first failure are checked in the list's order.
  for (size_t i = 0; i < std::min(failed, lines.size()); ++i) {
    // This check precedes the report of a read failure: if utterance 2 has other dimensions and
    // utterance 5 cannot be read, the error is about 2, as in a read one by one.
    if (read[i].input_rows() != read.front().input_rows() ||
        read[i].target.rows() != read.front().target.rows()) {
      const std::string& name = lines[i];
      *error = (name[0] == '/' ? name : dir + name) +
               ": dimensions differ from the list's first utterance";
      return false;
    }
  }
  if (failed < lines.size()) {
    *error = errors[failed];
    return false;
  }
  if (read.empty()) {
    *error = list_path + ": no utterances";
    return false;
  }
  sequences->swap(read);
  if (names != nullptr) names->swap(lines);
  return true;
}

bool StatsAccumulator::Add(const Sequence& sequence) {
  Eigen::MatrixXf unpacked;
  const Eigen::MatrixXf& inputs = sequence.Inputs(&unpacked);
  const size_t in = static_cast<size_t>(inputs.rows());
  const size_t out = static_cast<size_t>(sequence.target.rows());
  const double inf = std::numeric_limits<double>::infinity();
  if (!sized_) {
    input_ = {std::vector<double>(in), std::vector<double>(in), std::vector<double>(in, inf),
              std::vector<double>(in, -inf)};
    target_ = {std::vector<double>(out), std::vector<double>(out), std::vector<double>(out, inf),
               std::vector<double>(out, -inf)};
    sized_ = true;
  }
  // Tested before anything is added, so a refused sequence leaves the totals and the frame count
  // unchanged.
  if (in != input_.sum.size() || out != target_.sum.size() ||
      inputs.cols() != sequence.target.cols()) {
    return false;
  }
  Accumulate(inputs, &input_.sum, &input_.square, &input_.low, &input_.high);
  Accumulate(sequence.target, &target_.sum, &target_.square, &target_.low, &target_.high);
  frames_ += static_cast<double>(inputs.cols());
  return true;
}

NNDataStatsProto StatsAccumulator::Stats() const {
  NNDataStatsProto stats;
  Fill(frames_, input_.sum, input_.square, input_.low, input_.high, stats.mutable_input());
  Fill(frames_, target_.sum, target_.square, target_.low, target_.high, stats.mutable_output());
  return stats;
}

NNDataStatsProto ComputeStats(const std::vector<Sequence>& sequences) {
  StatsAccumulator accumulator;
  for (const Sequence& s : sequences) accumulator.Add(s);
  return accumulator.Stats();
}

bool Normalisation(const NNDataVectorStatsProto& stats, int dim, std::vector<float>* means,
                   std::vector<float>* std_devs, std::string* error) {
  if (stats.mean_size() != dim || stats.variance_size() != dim) {
    *error = "statistics of " + std::to_string(stats.mean_size()) + " means and " +
             std::to_string(stats.variance_size()) + " variances for " + std::to_string(dim) +
             " dimensions";
    return false;
  }
  means->assign(dim, 0.0f);
  std_devs->assign(dim, 1.0f);
  for (int d = 0; d < dim; ++d) {
    (*means)[d] = static_cast<float>(stats.mean(d));
    // A constant dimension's variance may come out as rounding noise.
    const float sd = static_cast<float>(std::sqrt(stats.variance(d)));
    // The floor grows with the mean because float rounding does. For a mean of 1000 it is 0.001,
    // so a variance of 1e-8 (deviation 0.0001) counts as constant and the divisor stays 1.
    const float floor = 1e-6f * std::max(1.0f, std::abs((*means)[d]));
    if (std::isfinite(sd) && sd > floor) (*std_devs)[d] = sd;
  }
  return true;
}

std::string HashHex(const std::string& bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  // Sixteen digits and the terminator; the format pads with zeros, so the text has the same length
  // for every hash.
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace lstm_trainer
