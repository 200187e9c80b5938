/*
 * Turns a label sequence without timing into soft targets per frame and derives the layer's error
 * from them. Setting a target extracts its labels; BackwardPass then cuts the delay frames off the
 * outputs, lets Align intersect them with the labellings the topology admits, and computes dy_ and
 * the prior gradient from label_posteriors_. UpdateWeights applies that prior gradient afterwards.
 * Initialize must have succeeded before a backward pass. Scoring takes a separate path: it decodes
 * y_ directly and compares the result with the reference labels, without using the alignment.
 */
#include "speech/tts/engine/neural_network/lstm_portable/aligner_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "grammar/manager/load_fst.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace lstm_portable {

namespace {

using nlp_fst::LogArc;
using nlp_fst::StdArc;
using nlp_fst::VectorFst;

// Passed to RmEpsilon as the tolerance for its distance computations.
constexpr float kDelta = 0.0009765625f;  // 2^-10

// The input side reads target labels and the output side writes one label per frame. With
// CONVENTIONAL, the targets 2 3 over four frames can come out as 2 2 2 3, 2 2 3 3 or 2 3 3 3.
// Existing states are deleted first, so the function may be run again on the same FST.
template <class Arc>
void BuildTopology(AlignerLayerSpec::AlignmentType type, int units, int blank,
                   VectorFst<Arc>* fst) {
  using Weight = typename Arc::Weight;
  fst->DeleteStates();
  const auto b = fst->AddState();
  fst->SetStart(b);
  fst->SetFinal(b, Weight::One());
  int first = 1;
  if (type != AlignerLayerSpec::CONVENTIONAL) {
    // Consumes no target label and emits a blank frame, staying in b, so blanks can be repeated
    // freely.
    fst->AddArc(b, Arc(0, blank + 1, Weight::One(), b));
    first = 2;
  }
  for (int i = first; i <= units; ++i) {
    if (type == AlignerLayerSpec::CTC_SINGLE_SPIKES) {
      fst->AddArc(b, Arc(i, i, Weight::One(), b));
      continue;
    }
    const auto c = fst->AddState();
    fst->AddArc(b, Arc(i, i, Weight::One(), c));
    // Further frames of the same label: epsilon on the input side, so the target label is not
    // consumed again.
    fst->AddArc(c, Arc(0, i, Weight::One(), c));
    // This epsilon lets the next label start. It survives composition, which is why AlignWith has
    // to step over arcs that belong to no frame.
    fst->AddArc(c, Arc(0, 0, Weight::One(), b));
  }
  // Compose needs one side sorted on the labels it matches; here these are the topology's input
  // labels.
  nlp_fst::ArcSort(fst, nlp_fst::ILabelCompare<Arc>());
}

// A chain accepting the target rows + 1.
template <class Arc>
VectorFst<Arc> TargetAcceptor(const std::vector<int>& labels) {
  using Weight = typename Arc::Weight;
  VectorFst<Arc> fst;
  auto state = fst.AddState();
  fst.SetStart(state);
  for (int label : labels) {
    const auto next = fst.AddState();
    fst.AddArc(state, Arc(label + 1, label + 1, Weight::One(), next));
    state = next;
  }
  // With no labels the start state itself becomes final, so the acceptor takes the empty sequence.
  fst.SetFinal(state, Weight::One());
  return fst;
}

// The target sequences the label transducer rewrites the targets into.
template <class Arc>
VectorFst<Arc> Rewritten(const VectorFst<Arc>& acceptor,
                         const VectorFst<Arc>& transducer) {
  VectorFst<Arc> m;
  nlp_fst::Compose(acceptor, transducer, &m);
  nlp_fst::Connect(&m);
  // Only the rewritten side is kept. Labels that the transducer deletes are epsilons there, and
  // RmEpsilon then removes them.
  nlp_fst::Project(&m, nlp_fst::ProjectType::OUTPUT);
  nlp_fst::RmEpsilon(&m, true, Arc::Weight::Zero(), nlp_fst::kNoStateId,
                     kDelta);
  return m;
}

// The frame labellings the topology allows for the targets.
template <class Arc>
VectorFst<Arc> LabelFst(const std::vector<int>& labels,
                        const VectorFst<Arc>* transducer,
                        const VectorFst<Arc>& topology) {
  const VectorFst<Arc> acceptor = TargetAcceptor<Arc>(labels);
  VectorFst<Arc> result;
  if (transducer == nullptr) {
    nlp_fst::Compose(acceptor, topology, &result);
  } else {
    VectorFst<Arc> m = Rewritten(acceptor, *transducer);
    nlp_fst::ArcSort(&m, nlp_fst::OLabelCompare<Arc>());
    nlp_fst::Compose(m, topology, &result);
  }
  nlp_fst::Connect(&result);
  // From here on the labels mean frames, not targets. The sort that follows is what Intersect in
  // AlignWith relies on.
  nlp_fst::Project(&result, nlp_fst::ProjectType::OUTPUT);
  nlp_fst::ArcSort(&result, nlp_fst::ILabelCompare<Arc>());
  return result;
}

// ShortestDistance may return fewer entries than there are states. A state past the end was not
// reached, so its distance is Zero, which is infinity in both semirings.
template <class Weight>
Weight At(const std::vector<Weight>& v, size_t i) {
  return i < v.size() ? v[i] : Weight::Zero();
}

}  // namespace

// A refused layer is returned as well, not null. Its usable_ stays false, and BackwardPass stops
// on that with a fatal check.
Layer* AlignerLayer::Create(const LayerSpec& spec, NeuralNetwork* network) {
  AlignerLayer* layer = new AlignerLayer(spec, network);
  layer->Initialize();
  return layer;
}

AlignerLayer::AlignerLayer(const LayerSpec& spec, NeuralNetwork* network)
    : OutputLayer(spec, network) {
  CHECK(output_spec_.HasExtension(AlignerLayerSpec::ext));
  // BackwardPass uses output minus soft target as the error. That is the gradient with respect to
  // the softmax input only for this pairing of activation and loss.
  if (!(spec_.activation() == ACTIVATION_SOFTMAX &&
        output_spec_.loss_function() == LOSS_CROSS_ENTROPY)) {
    Refuse(
        "Check failed: spec_.activation() == ACTIVATION_SOFTMAX && "
        "output_spec_.loss_function() == LOSS_CROSS_ENTROPY");
  }
  aligner_spec_ = output_spec_.GetExtension(AlignerLayerSpec::ext);
  blank_index_ = BlankRow(0);
}

AlignerLayer::~AlignerLayer() = default;

void AlignerLayer::Initialize() {
  // Cleared first and set on the last line, so that each early return leaves the layer marked
  // unusable.
  usable_ = false;
  if (!valid()) return;
  if (blank_index_ < 0 || blank_index_ >= spec_.num_units()) {
    Refuse("the blank " + std::to_string(blank_index_) + " is not a row of " +
           std::to_string(spec_.num_units()));
    return;
  }
  if (!aligner_spec_.label_transducer().empty()) {
    const std::string& path = aligner_spec_.label_transducer();
    // Read through the engine's checked loader: the path comes from the
    // model file, and OpenFst alone trusts the counts a damaged file holds.
    speech::tts::SimpleFileResource file;
    std::unique_ptr<nlp_fst::Fst<StdArc>> loaded;
    if (file.Get(path, speech::tts::FileResource::READ, speech::tts::FileResource::DEFAULT_HINT)) {
      loaded.reset(speech::tts::LoadFst(&file));
    }
    // The copy into a VectorFst gives a mutable FST, which the sort below needs.
    if (loaded != nullptr) label_transducer_std_.reset(new StdFst(*loaded));
    if (label_transducer_std_ == nullptr) {
      Refuse("Check failed: label_transducer_std_ != nullptr Failed to load FST: " +
             path);
      return;
    }
    // Sorted on input labels so that Rewritten can compose the target acceptor with it. This comes
    // before the log copy is made, so the copy takes over the same arc order.
    nlp_fst::ArcSort(label_transducer_std_.get(),
                     nlp_fst::ILabelCompare<StdArc>());
    label_transducer_log_.reset(new LogFst);
    nlp_fst::ArcMap(*label_transducer_std_, label_transducer_log_.get(),
                    nlp_fst::StdToLogMapper());
    // The table is read only together with a label transducer. Without one, Symbol falls back on
    // the network's output symbols.
    if (!aligner_spec_.symbol_table().empty()) {
      symbol_table_.reset(fst::SymbolTable::ReadText(aligner_spec_.symbol_table()));
      if (symbol_table_ == nullptr) {
        Refuse("Check failed: symbol_table_.get() " + aligner_spec_.symbol_table());
        return;
      }
    }
  }
  BuildTopology(aligner_spec_.alignment(), spec_.num_units(), blank_index_,
                &topology_std_);
  BuildTopology(aligner_spec_.alignment(), spec_.num_units(), blank_index_,
                &topology_log_);
  if (aligner_spec_.learn_priors() && nn_ != nullptr) {
    AddParameter(PriorName(), spec_.num_units(), 1);
  }
  // A zero gradient of the right shape lets UpdateWeights run before the first backward pass.
  prior_gradient_ = Matrix::Zero(spec_.num_units(), 1);
  usable_ = true;
}

std::string AlignerLayer::PriorName() const { return param_name() + "_prior"; }

std::vector<std::string> AlignerLayer::GetInternalParameters() const {
  if (!aligner_spec_.learn_priors()) return {};
  return {PriorName()};
}

std::vector<Layer::ParameterShape> AlignerLayer::InternalParameterShapes()
    const {
  if (!aligner_spec_.learn_priors()) return {};
  // Name and shape must stay the same as in the AddParameter call of Initialize.
  return {{PriorName(), spec_.num_units(), 1}};
}

void AlignerLayer::RequestParameters(
    const std::map<Connection, const SparseMatrix*>& sparse_inputs,
    const SparseMatrix* sparse_target) {
  if (aligner_spec_.learn_priors()) nn_->RequestParameter(PriorName());
  Layer::RequestParameters(sparse_inputs, sparse_target);
}

void AlignerLayer::UpdateWeights() {
  if (aligner_spec_.learn_priors()) {
    nn_->UpdateWeight(PriorName(),
                      prior_gradient_ * spec_.learning_rate_multiplier());
  }
  Layer::UpdateWeights();
}

// Takes a row, not an FST label, so there is no + 1 here. If the layer has its own table, the
// network's is not consulted; a row without a name is printed as its number, such as "7".
std::string AlignerLayer::Symbol(int row) const {
  std::string symbol;
  if (symbol_table_ != nullptr) {
    symbol = symbol_table_->Find(row);
  } else if (nn_ != nullptr) {
    symbol = nn_->output_symbol_table()->Find(row);
  }
  return symbol.empty() ? std::to_string(row) : symbol;
}

Eigen::VectorXd AlignerLayer::Priors() const {
  const Matrix& theta = nn_->const_param(PriorName());
  Eigen::VectorXd p = theta.col(0).cast<double>();
  // Subtracting the maximum leaves the softmax unchanged and keeps exp at or below 1, so large
  // parameters cannot overflow. For parameters 0 and ln 3 this gives 1/3 and 1, hence priors 0.25
  // and 0.75.
  p = (p.array() - p.maxCoeff()).exp().matrix();
  return p / p.sum();
}

void AlignerLayer::SetDenseTarget(const Matrix& target) {
  // The base class has to store the target first, because RebuildLabels reads it back through
  // SparseTarget().
  OutputLayer::SetDenseTarget(target);
  RebuildLabels();
}

void AlignerLayer::SetSparseTarget(const SparseMatrix& target) {
  OutputLayer::SetSparseTarget(target);
  RebuildLabels();
}

// Keeps the order of the labels and drops their timing: ones at (2, 0), (5, 1) and (2, 3) give 2,
// 5, 2, and the empty column 2 leaves no trace. Stored zeros are skipped.
void AlignerLayer::RebuildLabels() {
  target_labels_.clear();
  const SparseMatrix z = SparseTarget();
  for (int c = 0; c < z.outerSize(); ++c) {
    for (SparseMatrix::InnerIterator it(z, c); it; ++it) {
      CHECK(it.value() == 0.0f || it.value() == 1.0f)
          << "Check failed: z.coeff(l, t) == 0 || z.coeff(l, t) == 1 "
          << it.value();
      if (it.value() == 1.0f) target_labels_.push_back(static_cast<int>(it.row()));
    }
  }
  reference_labels_ = target_labels_;
}

template <class Arc>
bool AlignerLayer::AlignWith(const nlp_fst::VectorFst<Arc>* transducer,
                             const nlp_fst::VectorFst<Arc>& topology) {
  using Weight = typename Arc::Weight;
  const int frames = static_cast<int>(outputs_.cols());
  const int rows = static_cast<int>(outputs_.rows());
  const VectorFst<Arc> label_fst =
      LabelFst<Arc>(target_labels_, transducer, topology);
  // Without a transducer each label takes at least one frame, so three labels cannot fit into two
  // frames.
  if (frames < static_cast<int>(target_labels_.size())) {
    LOG(ERROR) << "Input sequence must be at least as long as target label sequence";
    return false;
  }
  // The chain lattice of the outputs.
  std::vector<double> log_priors;
  if (aligner_spec_.learn_priors() &&
      aligner_spec_.alignment() == AlignerLayerSpec::CONVENTIONAL) {
    Eigen::VectorXd priors = Priors();
    if (aligner_spec_.silence_prior_scale() != 1.0f) {
      for (int j = 0; j < rows; ++j) {
        if (nn_->output_symbol_table()->Find(j).compare(0, 3, "sil") == 0) {
          // Works on a local copy, so the learned priors are untouched. A scale of 2 turns a
          // silence prior of 0.4 into 0.2, which lowers the weight of each silence arc by ln 2 and
          // makes silence more likely.
          priors(j) /= aligner_spec_.silence_prior_scale();
        }
      }
    }
    for (int j = 0; j < rows; ++j) log_priors.push_back(std::log(priors(j)));
    if (compat::FLAGS_v > 3) {
      std::string text;
      char buffer[64];
      for (int j = 0; j < rows; ++j) {
        snprintf(buffer, sizeof(buffer), " %s=%.4f", Symbol(j).c_str(), priors(j));
        text += buffer;
      }
      LOG(INFO) << "Priors: " << text;
    }
  }
  VectorFst<Arc> lattice;
  // State t stands for "t frames read". States are numbered from 0 in the order they are added, so
  // the loop's AddState creates state t + 1 before the arcs of frame t point to it.
  lattice.AddState();
  lattice.SetStart(0);
  for (int t = 0; t < frames; ++t) {
    lattice.AddState();
    for (int j = 0; j < rows; ++j) {
      // Written as a negated comparison so that NaN is skipped along with zero and negative
      // outputs. A row skipped here cannot be chosen in this frame.
      if (!(outputs_(j, t) > 0.0f)) continue;
      double w = -std::log(outputs_(j, t));
      // The weight becomes -ln(output / prior). An output of 0.5 with a prior of 0.25 gives 0.693
      // - 1.386 = -0.693, so weights can be negative.
      if (!log_priors.empty()) w += log_priors[j];
      lattice.AddArc(t, Arc(j + 1, j + 1, Weight(static_cast<float>(w)), t + 1));
    }
  }
  lattice.SetFinal(frames, Weight::One());
  VectorFst<Arc> lattice_fst;
  nlp_fst::Intersect(lattice, label_fst, &lattice_fst);
  nlp_fst::Connect(&lattice_fst);
  // Nothing is left after Connect if every admissible labelling needs a row whose output was
  // skipped, or if the topology cannot read the targets.
  if (lattice_fst.NumStates() == 0 || lattice_fst.Start() == nlp_fst::kNoStateId) {
    LOG(ERROR) << "Failed to align sequences";
    return false;
  }
  if (!aligner_spec_.forward_backward()) {
    VectorFst<StdArc> tropical, path;
    // Align enters this branch with StdArc, where the conversion changes nothing. It is there
    // because the template is also instantiated for LogArc.
    nlp_fst::ArcMap(lattice_fst, &tropical,
                    nlp_fst::WeightConvertMapper<Arc, StdArc>());
    nlp_fst::ShortestPath(tropical, &path, 1);
    std::vector<int> path_labels;
    // The path need not start at state 0, so the walk follows nextstate from Start(). Epsilon arcs
    // take no frame and add no label.
    for (auto s = path.Start(); s != nlp_fst::kNoStateId;) {
      nlp_fst::ArcIterator<VectorFst<StdArc>> aiter(path, s);
      if (aiter.Done()) break;
      const StdArc& arc = aiter.Value();
      if (arc.ilabel != 0) path_labels.push_back(arc.ilabel - 1);
      s = arc.nextstate;
    }
    // The loop below indexes path_labels by frame, so the length has to match exactly.
    if (path.Start() == nlp_fst::kNoStateId ||
        static_cast<int>(path_labels.size()) != frames) {
      LOG(ERROR) << "Failed to align sequences: the best path has "
                 << path_labels.size() << " labels for " << frames << " frames";
      return false;
    }
    label_posteriors_ = Matrix::Zero(rows, frames);
    for (int t = 0; t < frames; ++t) label_posteriors_(path_labels[t], t) = 1.0f;
    return true;
  }
  std::vector<Weight> alpha, beta;
  // alpha holds the summed weight from the start to each state, and beta the summed weight from
  // each state to the end. In the log semiring Times adds, and Plus is -ln(e^-a + e^-b).
  nlp_fst::ShortestDistance(lattice_fst, &alpha);
  nlp_fst::ShortestDistance(lattice_fst, &beta, true);
  const float inf = std::numeric_limits<float>::infinity();
  Matrix log_posteriors = Matrix::Constant(rows, frames, inf);
  // Number of frames read before each state, or -1 while unvisited. A lattice state is tied to one
  // frame position, so the value found on the first visit holds for every path into it.
  std::vector<int> frame(lattice_fst.NumStates(), -1);
  std::deque<int> queue = {static_cast<int>(lattice_fst.Start())};
  frame[lattice_fst.Start()] = 0;
  while (!queue.empty()) {
    const int s = queue.front();
    queue.pop_front();
    // The chain, the acceptor and the topology have final weights of One, so any other value stems
    // from the label transducer. Such a lattice is rejected.
    if (lattice_fst.Final(s) != Weight::Zero() && lattice_fst.Final(s) != Weight::One()) {
      LOG(ERROR) << "Failed to align sequences: a final weight "
                 << lattice_fst.Final(s).Value() << " is not "
                 << Weight::One().Value();
      return false;
    }
    for (nlp_fst::ArcIterator<VectorFst<Arc>> aiter(lattice_fst, s); !aiter.Done();
         aiter.Next()) {
      const Arc& arc = aiter.Value();
      const int next_frame = arc.ilabel == 0 ? frame[s] : frame[s] + 1;
      if (arc.ilabel == 0) {
        if (arc.weight != Weight::One()) {
          LOG(ERROR) << "Failed to align sequences: an epsilon arc weighs "
                     << arc.weight.Value();
          return false;
        }
      } else if (frame[s] < frames) {
        float& v = log_posteriors(arc.ilabel - 1, frame[s]);
        const Weight through =
            Times(Times(At(alpha, s), arc.weight), At(beta, arc.nextstate));
        // Several arcs can carry the same row in the same frame, for instance for a label that
        // occurs twice in the target. Their path weights are pooled: 2.0 and 2.0 give 2 - ln 2 =
        // 1.307.
        v = Plus(Weight(v), through).Value();
      }
      if (frame[arc.nextstate] < 0) {
        frame[arc.nextstate] = next_frame;
        queue.push_back(static_cast<int>(arc.nextstate));
      }
    }
  }
  Weight sum = Weight::Zero();
  // Each complete path uses exactly one arc in frame 0, so adding up that column gives the weight
  // of all paths together.
  for (int j = 0; j < rows; ++j) sum = Plus(sum, Weight(log_posteriors(j, 0)));
  if (!std::isfinite(sum.Value())) {
    LOG(ERROR) << "Failed to align sequences: the total weight is " << sum.Value();
    return false;
  }
  label_posteriors_.resize(rows, frames);
  for (int t = 0; t < frames; ++t) {
    for (int j = 0; j < rows; ++j) {
      const float v = log_posteriors(j, t);
      // Dividing by the total turns a path weight into a probability: v = 2.0 with a total of
      // 1.307 gives e^-0.693 = 0.5. Infinity marks a row that no path uses in this frame.
      label_posteriors_(j, t) =
          v == inf ? 0.0f : static_cast<float>(std::exp(-(v - sum.Value())));
      if (!std::isfinite(label_posteriors_(j, t))) {
        LOG(ERROR) << "Failed to align sequences: a posterior is not finite";
        return false;
      }
    }
  }
  return true;
}

bool AlignerLayer::Align() {
  // Over the tropical semiring "Plus" is the minimum: forward-backward runs
  // in the log semiring, the best path in the tropical one.
  if (aligner_spec_.forward_backward()) {
    // The pointer is null when no transducer was loaded, and LabelFst then composes the targets
    // directly with the topology.
    return AlignWith<LogArc>(label_transducer_log_.get(), topology_log_);
  }
  return AlignWith<StdArc>(label_transducer_std_.get(), topology_std_);
}

bool AlignerLayer::WriteNewFile(const std::string& path,
                                const std::string& text) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  // write() may accept only part of the text, so the loop resumes after the bytes already taken.
  // An error or a count of 0 ends it, and the shortfall makes the result false; the partial file
  // stays in place.
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool closed = close(fd) == 0;
  return written == text.size() && closed;
}

void AlignerLayer::Dump(const char* table, const Matrix& values,
                        unsigned long long n) const {
  char path[64];
  snprintf(path, sizeof(path), "/tmp/%s_%llu.txt", table, n);
  // The set sorts the rows and drops repeats, so a label that occurs several times gets one
  // column.
  const std::set<int> rows(target_labels_.begin(), target_labels_.end());
  std::string text;
  char buffer[64];
  for (int row : rows) {
    snprintf(buffer, sizeof(buffer), ", %6s", Symbol(row).c_str());
    text += buffer;
  }
  text += ", residual\n";
  const int frames = static_cast<int>(values.cols());
  for (int t = 0; t < frames; ++t) {
    if (!target_labels_.empty()) {
      // Spreads the labels evenly over the frames as a reading aid; it is not the alignment. With
      // 3 labels and 6 frames, frames 0 and 1 show the first label, 2 and 3 the second, 4 and 5
      // the third.
      text += Symbol(target_labels_[static_cast<size_t>(t) * target_labels_.size() /
                                    static_cast<size_t>(frames)]);
    }
    double others = values.col(t).sum();
    for (int row : rows) {
      const float v = row < values.rows() ? values(row, t) : 0.0f;
      snprintf(buffer, sizeof(buffer), ", %.3f", v);
      text += buffer;
      others -= v;
    }
    snprintf(buffer, sizeof(buffer), ", %.3f\n", others);
    text += buffer;
  }
  if (!WriteNewFile(path, text)) {
    LOG(WARNING) << "Cannot create " << path << ", not dumping probs";
    return;
  }
  LOG(INFO) << "Dumped probs to " << path;
}

void AlignerLayer::BackwardPass() {
  // Shared by every aligner layer of the process.
  static std::atomic<unsigned long long> iterations(0);
  CHECK(usable_) << " layer " << name() << " was refused";
  CHECK_EQ(batch_size_, 1) << " Batch training is not supported";
  const SparseMatrix& gradients = output_gradients();
  // When output gradients are supplied they determine the error, and no alignment runs. dy_ must
  // already have their shape.
  if (gradients.rows() * gradients.cols() > 0) {
    CHECK_EQ(dy_.rows(), gradients.rows());
    CHECK_EQ(dy_.cols(), gradients.cols());
    dy_ = Matrix::Zero(gradients.rows(), gradients.cols());
    ScaleOutputGradientsIntoError();
    return;
  }
  CheckTargetLabels(target_labels_);
  const int delay = nn_ == nullptr ? 0 : nn_->output_delay();
  // Clamped to the range 0 to the number of frames, so a delay longer than the sequence leaves no
  // columns instead of a negative count. With a delay of 5 and 100 frames, frames 5 to 99 are
  // aligned.
  const int from = std::min(std::max(delay, 0), static_cast<int>(y_.cols()));
  outputs_ = y_.rightCols(y_.cols() - from);
  aligned_ = Align();
  if (compat::FLAGS_v > 4) {
    const unsigned long long n = iterations.fetch_add(1);
    if (n % 100 == 0) {
      Dump("outputs", y_, n);
      if (aligned_) Dump("soft_targets", label_posteriors_, n);
    }
  }
  // Starts at zero over the full width, so the delay frames, which the alignment does not cover,
  // carry no error.
  dy_ = Matrix::Zero(y_.rows(), y_.cols());
  if (!aligned_) {
    // Otherwise UpdateWeights would apply the gradient of an earlier sequence again.
    prior_gradient_ = Matrix::Zero(spec_.num_units(), 1);
    if (compat::FLAGS_v >= 1) LOG(INFO) << "Failed to align";
    return;
  }
  dy_.rightCols(outputs_.cols()) =
      (outputs_ - label_posteriors_) * output_spec_.loss_multiplier();
  if (aligner_spec_.learn_priors()) {
    const Eigen::VectorXd priors = Priors();
    const double frames = static_cast<double>(outputs_.cols());
    for (int j = 0; j < spec_.num_units(); ++j) {
      // Expected minus observed frames of the row, which is the cross-entropy gradient for a
      // softmax parameter. With 100 frames, a prior of 0.2 and posteriors summing to 30 the result
      // is 20 - 30 = -10; it is 0 once the prior equals the row's share of the frames.
      prior_gradient_(j, 0) = static_cast<float>(
          frames * priors(j) - label_posteriors_.row(j).cast<double>().sum());
    }
  }
  if (compat::FLAGS_v > 3) {
    std::string text;
    int run_row = -1, run = 0;
    // Writes one finished run, so the rows 3 3 3 5 appear as " 3*3 5*1" if they have no names. The
    // call before the first run does nothing, and the call after the loop writes the last run.
    auto flush = [&]() {
      if (run == 0) return;
      text += " " + Symbol(run_row) + "*" + std::to_string(run);
    };
    for (int t = 0; t < label_posteriors_.cols(); ++t) {
      Eigen::Index best;
      label_posteriors_.col(t).maxCoeff(&best);
      if (static_cast<int>(best) != run_row) {
        flush();
        run_row = static_cast<int>(best);
        run = 0;
      }
      ++run;
    }
    flush();
    LOG(INFO) << "Alignment:" << text;
  }
}

std::vector<int> AlignerLayer::Hypothesis() const {
  std::vector<int> hypothesis;
  int previous = -1;
  const int delay = nn_ == nullptr ? 0 : std::max(nn_->output_delay(), 0);
  for (int t = delay; t < y_.cols(); ++t) {
    int best = -1;
    float best_value = -std::numeric_limits<float>::infinity();
    for (int r = 0; r < y_.rows(); ++r) {
      // A strict comparison, so on a tie the lower row wins.
      if (best < 0 || y_(r, t) > best_value) {
        best = r;
        best_value = y_(r, t);
      }
    }
    if (best < 0) continue;
    const bool spikes =
        aligner_spec_.alignment() == AlignerLayerSpec::CTC_SINGLE_SPIKES;
    // For the best rows 0 3 3 0 3 5, CTC yields 3 3 5, CONVENTIONAL yields 0 3 0 3 5 because row 0
    // is an ordinary label there, and CTC_SINGLE_SPIKES yields 3 3 3 5 because each frame counts
    // by itself.
    if (spikes ? best != 0
               : (best != previous &&
                  (aligner_spec_.alignment() == AlignerLayerSpec::CONVENTIONAL ||
                   best != 0))) {
      hypothesis.push_back(best);
    }
    // Blanks are remembered too, so the same label after a blank counts as a new one.
    previous = best;
  }
  return hypothesis;
}

std::vector<int> AlignerLayer::ReferenceLabels() const {
  if (label_transducer_std_ == nullptr) return reference_labels_;
  std::vector<int> reference;
  auto walk = [&](const auto& m) {
    using Fst = typename std::decay<decltype(m)>::type;
    for (auto s = m.Start(); s != nlp_fst::kNoStateId;) {
      nlp_fst::ArcIterator<Fst> aiter(m, s);
      if (aiter.Done()) break;
      const auto arc = aiter.Value();
      aiter.Next();
      // The rewritten targets must form a single chain; a transducer that offers alternatives for
      // these labels ends in this fatal check. If it accepts none of them, Start() is kNoStateId
      // and the reference is empty.
      CHECK(aiter.Done()) << "Check failed: aiter.Done() Multiple label sequence paths not supported";
      if (arc.olabel != 0) reference.push_back(static_cast<int>(arc.olabel) - 1);
      s = arc.nextstate;
    }
  };
  if (aligner_spec_.forward_backward()) {
    walk(Rewritten(TargetAcceptor<LogArc>(reference_labels_), *label_transducer_log_));
  } else {
    walk(Rewritten(TargetAcceptor<StdArc>(reference_labels_), *label_transducer_std_));
  }
  return reference;
}

std::pair<int, int> AlignerLayer::NumLabelErrors() {
  const std::vector<int> hypothesis = Hypothesis();
  const std::vector<int> reference = ReferenceLabels();
  const int errors = EditDistance(reference, hypothesis);
  if (compat::FLAGS_v > 2) {
    std::string t, p;
    for (int label : reference) t += Symbol(label) + " ";
    for (int label : hypothesis) p += Symbol(label) + " ";
    LOG(INFO) << "T (" << reference.size() << ") = " << t;
    LOG(INFO) << "P (" << hypothesis.size() << "," << errors << ") = " << p;
  }
  return {errors, static_cast<int>(reference.size())};
}

std::vector<std::pair<int, bool>> AlignerLayer::GetTargetsHits() {
  const std::vector<int> hypothesis = Hypothesis();
  const std::vector<int> reference = ReferenceLabels();
  return SequenceHits(reference, hypothesis);
}

}  // namespace lstm_portable
