/*
 * Computes the error of connectionist temporal classification, where the target gives the order of
 * the labels but not their frames, and counts decoding errors. Setting a target turns it into a
 * label list with blanks in between; BackwardPass then sums over all permitted alignments with a
 * forward and a backward recursion in log space and writes output minus posterior to dy_. The
 * error counts instead take the strongest row per frame and compare the result with the same label
 * list. A target must therefore be set, and y_ computed, before either use. The first
 * output_delay_ columns of y_ are left out throughout.
 */
#include "speech/tts/engine/neural_network/lstm_portable/ctc_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {

namespace {

// Log of probability 0. A value below kLowest can only be this infinity, which is how the
// functions here test for it.
const float kLogZero = -std::numeric_limits<float>::infinity();
const float kLowest = std::numeric_limits<float>::lowest();

// Levenshtein distance with unit costs.
template <typename T>
int EditDistance(const std::vector<T>& reference,
                 const std::vector<T>& hypothesis) {
  // Two rows of the distance table are enough, since an entry depends on its own row and the one
  // above. Reference (1, 2, 3) against hypothesis (1, 3) gives 1, for the missing 2; an empty
  // reference gives the hypothesis length.
  const size_t n = hypothesis.size() + 1;
  std::vector<int> previous(n), current(n);
  for (size_t j = 0; j < n; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= reference.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j < n; ++j) {
      const int substitution =
          previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
      current[j] =
          std::min(substitution, std::min(previous[j], current[j - 1]) + 1);
    }
    previous.swap(current);
  }
  return previous[n - 1];
}

}  // namespace

Layer* CTCLayer::Create(const LayerSpec& spec, NeuralNetwork* network,
                        int output_delay) {
  CHECK(spec.GetExtension(OutputLayerSpec::ext).HasExtension(CTCLayerSpec::ext));
  return new CTCLayer(spec, network, output_delay);
}

CTCLayer::CTCLayer(const LayerSpec& spec, NeuralNetwork* network,
                   int output_delay)
    : OutputLayer(spec, network), output_delay_(output_delay) {
  ctc_spec_ = output_spec_.GetExtension(CTCLayerSpec::ext);
  // The last unit is the fallback blank. An <epsilon> entry in the network's symbol table replaces
  // it, and the index is checked against the layer's rows afterwards, whichever source it came
  // from.
  blank_index_ = spec_.num_units() - 1;
  if (nn_ != nullptr) {
    const int64_t id = nn_->output_symbol_table()->Find("<epsilon>");
    if (id == -1) {
      LOG(WARNING) << "You are using CTC layer without <epsilon> in the output "
                      "symbol table. Will revert to the deprecated method of "
                      "using the the last index to be the CTC blank.";
    } else {
      blank_index_ = static_cast<int>(id);
    }
  }
  if (blank_index_ < 0 || blank_index_ >= spec_.num_units()) {
    Refuse("the blank " + std::to_string(blank_index_) + " is not a row of " +
           std::to_string(spec_.num_units()));
  }
}

CTCLayer::~CTCLayer() = default;

float CTCLayer::ExpWithInfinity(float x) {
  if (x < kLowest) return 0.0f;
  return static_cast<float>(std::exp(static_cast<double>(x)));
}

// Computes log(exp(a) + exp(b)) with the larger value taken out, so the exponential stays between
// 0 and 1 and cannot overflow: log 0.5 and log 0.25 give log 0.75. Two infinities need their own
// return because their difference would be NaN; with just one, the other value comes back
// unchanged.
float CTCLayer::AddLogProb(float a, float b) {
  const float m = std::max(a, b), n = std::min(a, b);
  if (a < kLowest && b < kLowest) return kLogZero;
  return static_cast<float>(
      m + std::log(1.0 + static_cast<double>(ExpWithInfinity(n - m))));
}

void CTCLayer::SetDenseTarget(const Matrix& target) {
  // The base class stores the target first, because GetTargetIndices reads it back from there.
  OutputLayer::SetDenseTarget(target);
  GetTargetIndices();
}

void CTCLayer::SetSparseTarget(const SparseMatrix& target) {
  OutputLayer::SetSparseTarget(target);
  GetTargetIndices();
}

// Reads the ones column by column and keeps their rows; the column matters for the order only.
// Labels 3, 5 with blank 9 become 9 3 9 5 9, so n labels give 2n + 1 entries, with labels at odd
// positions and blanks at even ones. An empty target leaves a single blank. A value other than 0
// or 1 is fatal.
void CTCLayer::GetTargetIndices() {
  target_indices_.clear();
  extended_labels_.clear();
  const SparseMatrix z = dense_target().size() > 0
                             ? SparseMatrix(dense_target().sparseView(0.0f, 0.0f))
                             : sparse_target();
  for (int c = 0; c < z.outerSize(); ++c) {
    for (SparseMatrix::InnerIterator it(z, c); it; ++it) {
      if (it.value() == 1.0f) {
        target_indices_.push_back(static_cast<int>(it.row()));
        extended_labels_.push_back(blank_index_);
        extended_labels_.push_back(static_cast<int>(it.row()));
      } else {
        CHECK(it.value() == 0.0f)
            << "Check failed: z.coeff(rows, cols)==0 " << it.value()
            << "==0 Target may only have 1 or 0 as value";
      }
    }
  }
  extended_labels_.push_back(blank_index_);
}

// Number of frames that take part: 10 columns with a delay of 3 leave 7, and a delay beyond the
// end leaves 0. Frame t in the recursions is column t + output_delay_ of y_.
int CTCLayer::Frames() const {
  return std::max(static_cast<int>(y_.cols()) - output_delay_, 0);
}

// Prunes entries that cannot lie on a complete path, as a step advances by at most 2. For 5
// entries and 4 frames, frame 0 allows entries 0 and 1 (the first blank or label) and frame 3
// allows 3 and 4 (the last label or blank).
bool CTCLayer::Allowed(int s, int t, int frames) const {
  const int length = static_cast<int>(extended_labels_.size());
  return s >= length - 2 * (frames - t) && s <= 2 * t + 1;
}

float CTCLayer::LogOutput(int row, int t) const {
  return std::log(y_(row, t + output_delay_));
}

// Entry (s, t) becomes the log probability of all partial paths that stand at entry s after frame
// t, with the output at t included. Pruned entries stay at log zero and so add nothing to later
// sums.
void CTCLayer::CalculateForwardVariables() {
  const int frames = Frames();
  const int length = static_cast<int>(extended_labels_.size());
  alpha_ = Matrix::Constant(length, frames, kLogZero);
  const bool repeated = ctc_spec_.repeated_labels();
  for (int t = 0; t < frames; ++t) {
    for (int s = 0; s < length; ++s) {
      if (!Allowed(s, t, frames)) continue;
      const int label = extended_labels_[s];
      if (t == 0) {
        alpha_(s, 0) = LogOutput(label, 0);
        continue;
      }
      // Staying on the same entry is open to blanks, and to labels only when repeated_labels is
      // set; otherwise a label lasts exactly one frame.
      float x = (repeated || label == blank_index_) ? alpha_(s, t - 1) : kLogZero;
      if (s >= 1) x = AddLogProb(x, alpha_(s - 1, t - 1));
      // Jumping from label to label leaves out the blank between them. With repeated_labels two
      // equal neighbours may not do this, since they would read as one long label.
      if (s >= 2 && label != blank_index_ &&
          !(repeated && label == extended_labels_[s - 2])) {
        x = AddLogProb(x, alpha_(s - 2, t - 1));
      }
      alpha_(s, t) = static_cast<float>(
          static_cast<double>(x) +
          std::log(static_cast<double>(y_(label, t + output_delay_))));
    }
  }
}

// Entry (s, t) becomes the log probability of finishing from entry s after frame t. The output at
// t is left out, as the forward value already holds it, so their sum counts each frame once.
// Frames run backwards because each needs the one after it.
void CTCLayer::CalculateBackwardVariables() {
  const int frames = Frames();
  const int length = static_cast<int>(extended_labels_.size());
  beta_ = Matrix::Constant(length, frames, kLogZero);
  const bool repeated = ctc_spec_.repeated_labels();
  for (int t = frames - 1; t >= 0; --t) {
    for (int s = 0; s < length; ++s) {
      if (!Allowed(s, t, frames)) continue;
      if (t == frames - 1) {
        // Nothing is left to emit after the last frame, so the probability is 1 and its log 0.
        beta_(s, t) = 0.0f;
        continue;
      }
      auto next = [&](int row) {
        return std::log(static_cast<double>(y_(row, t + 1 + output_delay_)));
      };
      const int label = extended_labels_[s];
      float b = kLogZero;
      if (repeated || label == blank_index_) {
        b = AddLogProb(b, static_cast<float>(next(label) + beta_(s, t + 1)));
      }
      if (s + 1 < length) {
        b = AddLogProb(b, static_cast<float>(next(extended_labels_[s + 1]) +
                                             beta_(s + 1, t + 1)));
      }
      if (s + 2 < length && label != blank_index_ &&
          !(repeated && label == extended_labels_[s + 2])) {
        b = AddLogProb(b, static_cast<float>(next(extended_labels_[s + 2]) +
                                             beta_(s + 2, t + 1)));
      }
      beta_(s, t) = b;
    }
  }
}

void CTCLayer::CalculateGradient() {
  const int frames = Frames();
  const int length = static_cast<int>(extended_labels_.size());
  float log_p = kLogZero;
  for (int s = 0; s < length; ++s) {
    // The total probability of the target. Summing over the entries at frame 0 covers every path,
    // since each one starts in one of them.
    log_p = AddLogProb(log_p, alpha_(s, 0) + beta_(s, 0));
  }
  if (log_p < kLowest) {
    LOG(WARNING) << "No valid path found.";
    dy_ = y_;
    return;
  }
  const int rows = static_cast<int>(y_.rows());
  std::string text;
  for (int t = 0; t < frames; ++t) {
    std::vector<float> g(rows, kLogZero);
    for (int s = 0; s < length; ++s) {
      const int k = extended_labels_[s];
      // A label or the blank can occur at several entries, so their path probabilities are added
      // up per output row.
      g[k] = AddLogProb(g[k], alpha_(s, t) + beta_(s, t));
    }
    int best = -1;
    for (int k = 0; k < rows; ++k) {
      const float posterior = ExpWithInfinity(g[k] - log_p);
      // Output minus the share of the path probability that goes through row k at this frame:
      // output 0.5 with posterior 0.8 gives -0.3. For softmax outputs this is the gradient of -log
      // p with respect to the softmax inputs. Columns before the delay keep the zeros set by
      // BackwardPass.
      dy_(k, t + output_delay_) = y_(k, t + output_delay_) - posterior;
      if (k + 1 < rows && (best < 0 || g[k] > g[best])) best = k;
    }
    if (compat::FLAGS_v > 0 && best >= 0) {
      char buffer[96];
      snprintf(buffer, sizeof(buffer), " %d %d: %.2f (%.2f);", t, best,
               ExpWithInfinity(g[best] - log_p),
               ExpWithInfinity(g[rows - 1] - log_p));
      text += buffer;
    }
  }
  dy_ *= output_spec_.loss_multiplier();
  if (compat::FLAGS_v > 0) {
    char buffer[48];
    snprintf(buffer, sizeof(buffer), " Log pzx  %.1f; ", log_p);
    LOG(INFO) << "Maxoutput: " << buffer << text;
  }
}

void CTCLayer::BackwardPass() {
  // The zeros matter beyond initialization: they are the result for a skipped instance and for the
  // columns before the delay.
  dy_ = Matrix::Zero(y_.rows(), y_.cols());
  const SparseMatrix& gradients = output_gradients();
  // Gradients supplied from outside replace the alignment altogether. They are sparse, so entries
  // not stored stay 0.
  if (gradients.rows() * gradients.cols() > 0) {
    CHECK_EQ(dy_.rows(), gradients.rows());
    CHECK_EQ(dy_.cols(), gradients.cols());
    for (int c = 0; c < gradients.outerSize(); ++c) {
      for (SparseMatrix::InnerIterator it(gradients, c); it; ++it) {
        dy_(it.row(), c) = it.value() * output_spec_.loss_multiplier();
      }
    }
    return;
  }
  // Checked before the recursions, which use the labels as row numbers of y_.
  for (int label : target_indices_) {
    CHECK(label < y_.rows()) << " target label " << label << " of a layer of "
                             << y_.rows() << " rows";
  }
  CHECK(valid()) << " layer " << name() << " was refused";
  // One frame per label, plus one for each label equal to its predecessor to leave room for a
  // blank between them: 3, 3, 5 needs 4 frames.
  size_t needed = target_indices_.size();
  for (size_t i = 1; i < target_indices_.size(); ++i) {
    if (target_indices_[i] == target_indices_[i - 1]) ++needed;
  }
  // No frame at all after the delay also skips (there is nothing to align).
  const int frames = Frames();
  if (frames < 1 || static_cast<size_t>(frames) < needed) {
    LOG(WARNING) << "Not enough time for target sequence, skipping data instance.";
    return;
  }
  CalculateForwardVariables();
  CalculateBackwardVariables();
  CalculateGradient();
}

// Best-path decoding: takes the largest row of each frame and drops blanks, with ties going to the
// lower row. With repeated_labels runs are merged, so 3 3 blank 3 5 gives 3, 3, 5; without it the
// result is 3, 3, 3, 5.
void CTCLayer::GetActivationIndices() {
  activation_indices_.clear();
  int previous = -1;
  std::string text;
  const bool repeated = ctc_spec_.repeated_labels();
  for (int t = output_delay_; t < y_.cols() && y_.rows() > 0; ++t) {
    int best = 0;
    for (int r = 1; r < y_.rows(); ++r) {
      if (y_(r, t) > y_(best, t)) best = r;
    }
    // A frame with no positive output is passed over without touching previous, so it does not
    // separate two equal labels as a blank would.
    if (!(y_(best, t) > 0.0f)) continue;
    if (best != blank_index_ && !(repeated && best == previous)) {
      activation_indices_.push_back(best);
      if (compat::FLAGS_v > 0) {
        char buffer[64];
        snprintf(buffer, sizeof(buffer), " %d %d %.2f|", t, best, y_(best, t));
        text += buffer;
      }
    }
    // Recorded for blanks too, which is what lets the same label count again after one.
    previous = best;
  }
  if (compat::FLAGS_v > 0) LOG(INFO) << "Activation Indices are: " << text;
}

// Returns the edit distance and the number of target labels, so that a caller can add up both over
// several sequences before dividing.
std::pair<int, int> CTCLayer::NumLabelErrors() {
  GetActivationIndices();
  return {EditDistance(target_indices_, activation_indices_),
          static_cast<int>(target_indices_.size())};
}

std::pair<int, int> CTCLayer::NumGraphemeWordErrors() {
  GetActivationIndices();
  // Label errors work on indices alone, but spelling out words needs the symbol table and so a
  // network.
  CHECK(nn_ != nullptr) << " word errors need the network's symbol table";
  const fst::SymbolTable* symbols = nn_->output_symbol_table();
  auto words = [symbols](const std::vector<int>& labels) {
    std::vector<std::string> result;
    std::string word;
    for (int label : labels) {
      const std::string symbol = symbols->Find(label);
      if (symbol == "<space>" && !word.empty()) {
        result.push_back(word);
        word.clear();
      } else {
        word += symbol;
      }
    }
    if (!word.empty()) result.push_back(word);
    return result;
  };
  const std::vector<std::string> reference = words(target_indices_);
  // Here the units of the edit distance are whole words: one wrong symbol in a word costs as much
  // as a wholly different word.
  return {EditDistance(reference, words(activation_indices_)),
          static_cast<int>(reference.size())};
}

// Compares position by position without aligning. Target 3, 5, 7 decoded as 3, 7 gives hit, miss,
// miss, although the edit distance is 1. Targets beyond the decoded length are misses, and surplus
// decoded labels are not reported.
std::vector<std::pair<int, bool>> CTCLayer::GetTargetsHits() {
  GetActivationIndices();
  std::vector<std::pair<int, bool>> hits;
  for (size_t i = 0; i < target_indices_.size(); ++i) {
    hits.emplace_back(target_indices_[i],
                      i < activation_indices_.size() &&
                          activation_indices_[i] == target_indices_[i]);
  }
  return hits;
}

}  // namespace lstm_portable
