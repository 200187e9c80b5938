// A softmax output layer trained against a label sequence without timing.
// It aligns the sequence to its own output frames with weighted transducers:
// the frames after the network's output delay become a chain lattice (one
// arc per frame and row with a positive output, weight -ln output), the
// target labels (optionally rewritten by a label transducer) are expanded by
// an alignment topology into every admissible frame labelling, and the two
// are intersected. The soft targets are either the posterior of each row
// per frame (forward-backward in the log semiring) or the one best path
// (tropical semiring); the error is output minus soft target. It can also
// learn label priors (CONVENTIONAL alignment divides the outputs by them).
//
// FST labels are rows + 1 throughout (0 is epsilon): the target acceptor,
// the topology on both sides, the lattice and the label transducer's
// output side. Topologies (state b: start and final):
//   CONVENTIONAL       every frame carries a target label; a label lasts
//                      one or more frames;
//   CTC                blank frames anywhere between labels (b -> b on the
//                      blank); a label lasts one or more frames;
//   CTC_SINGLE_SPIKES  as CTC, but a label lasts exactly one frame.
// The label arcs of the CTC topologies leave out row 0.
//
// A failed alignment (fewer frames than target labels, a target the lattice
// cannot produce, a lattice the posteriors cannot be read from) logs an
// ERROR and leaves a zero error for that sequence. With the verbosity flag
// above 4 every 100th backward pass of the process writes the outputs and
// soft targets as text tables to /tmp/outputs_N.txt and
// /tmp/soft_targets_N.txt, each created anew (never through an existing
// file or link); a refused file is logged and skipped.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ALIGNER_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ALIGNER_LAYER_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {

class AlignerLayer : public OutputLayer {
 public:
  using StdFst = nlp_fst::VectorFst<nlp_fst::StdArc>;
  using LogFst = nlp_fst::VectorFst<nlp_fst::LogArc>;

  // Constructs and runs Initialize(). The OutputLayerSpec must carry the
  // AlignerLayerSpec extension (a fatal check).
  static Layer* Create(const LayerSpec& spec, NeuralNetwork* network);

  // An activation other than softmax or a loss other than cross entropy
  // refuses the layer. The blank is the row of "<epsilon>" in the network's
  // output symbol table, else (a warning) the last row.
  AlignerLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~AlignerLayer() override;

  // Reads the label transducer and symbol table files and builds the
  // topology; an unreadable file refuses the layer. Declares the priors
  // when they are learned.
  void Initialize();

  // The target labels are the rows of the 1 entries, column by column (an
  // entry other than 0 and 1 is fatal).
  void SetDenseTarget(const Matrix& target) override;
  void SetSparseTarget(const SparseMatrix& target) override;
  void BackwardPass() override;
  void UpdateWeights() override;
  void RequestParameters(
      const std::map<Connection, const SparseMatrix*>& sparse_inputs,
      const SparseMatrix* sparse_target) override;
  std::vector<std::string> GetInternalParameters() const override;
  std::vector<ParameterShape> InternalParameterShapes() const override;
  // (edit distance of the reference labels and the decoded output, the
  // reference length); the reference is rewritten by the label transducer
  // when there is one.
  std::pair<int, int> NumLabelErrors() override;
  std::vector<std::pair<int, bool>> GetTargetsHits() override;

  // The decoded output: the best row per frame after the delay, row 0 the
  // blank.
  std::vector<int> Hypothesis() const;
  // The reference labels as rows (rewritten when there is a transducer).
  std::vector<int> ReferenceLabels() const;

  int blank_index() const { return blank_index_; }
  const std::vector<int>& target_labels() const { return target_labels_; }
  const Matrix& label_posteriors() const { return label_posteriors_; }
  const Matrix& prior_gradient() const { return prior_gradient_; }
  const StdFst& topology() const { return topology_std_; }
  // Whether the last backward pass aligned its sequence.
  bool aligned() const { return aligned_; }
  // The priors (softmax of the "prior" parameter).
  Eigen::VectorXd Priors() const;

  // Writes `text` to `path` only as a new file (no existing file, no link
  // there); false when the file cannot be created or written.
  static bool WriteNewFile(const std::string& path, const std::string& text);

 private:
  std::string PriorName() const;
  std::string Symbol(int row) const;
  void RebuildLabels();
  // Fills label_posteriors_ from outputs_; false (with an ERROR) when the
  // sequence cannot be aligned.
  bool Align();
  template <class Arc>
  bool AlignWith(const nlp_fst::VectorFst<Arc>* transducer,
                 const nlp_fst::VectorFst<Arc>& topology);
  void Dump(const char* table, const Matrix& values, unsigned long long n) const;

  AlignerLayerSpec aligner_spec_;
  std::unique_ptr<StdFst> label_transducer_std_;
  std::unique_ptr<LogFst> label_transducer_log_;
  std::unique_ptr<fst::SymbolTable> symbol_table_;
  StdFst topology_std_;
  LogFst topology_log_;
  int blank_index_ = 0;
  std::vector<int> target_labels_;
  std::vector<int> reference_labels_;
  Matrix label_posteriors_;
  Matrix outputs_;
  Matrix prior_gradient_;
  bool usable_ = false;
  bool aligned_ = false;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ALIGNER_LAYER_H_
