// crfpp_tts::TaggerImpl: the tagger. It holds one sentence (rows of column
// strings), builds its lattice of one node per token and tag with a path
// between every pair of adjacent nodes, and finds the best tag sequence by
// Viterbi (higher scores are better; ties go to the lowest tag index).
// Forward-backward (marginals, log partition), the n-best search and the
// text interface run when the n-best count or the verbosity is non-zero or
// when the text operations are called.
//
// Modes: own model (opened from options; owns its index), shared model
// (createTagger or set_model), learning (index and allocator given, the
// last column of every row is the reference tag; gradient and collins
// serve a learner).
#ifndef CRFPP_TTS_TAGGER_H_
#define CRFPP_TTS_TAGGER_H_

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/lattice.h"

namespace crfpp_tts {

class FeatureIndex;
class Param;

class TaggerImpl : public Tagger {
 public:
  enum Mode { kOwnModel = 0, kSharedModel = 1, kLearning = 2 };

  TaggerImpl() = default;
  ~TaggerImpl() override;

  // Learning: takes the index and the allocator (neither owned).
  bool open(FeatureIndex* feature_index, Allocator* allocator);
  // Shared model: takes the index (not owned), makes its own allocator.
  bool open(FeatureIndex* feature_index, unsigned int nbest, unsigned int vlevel);
  // Own model from parsed options.
  bool open(const Param& param);

  bool open(int argc, char** argv) override;
  bool open(const char* arg) override;
  bool add(size_t size, const char** column) override;
  void close() override;
  const float* weight_vector() const override;
  bool set_model(const Model& model) override;
  void set_vlevel(unsigned int vlevel) override { vlevel_ = vlevel; }
  unsigned int vlevel() const override { return vlevel_; }
  void set_cost_factor(float cost_factor) override;
  float cost_factor() const override;
  void set_nbest(size_t nbest) override { nbest_ = static_cast<unsigned int>(nbest); }
  size_t nbest() const override { return nbest_; }
  bool add(const char* line) override;
  size_t size() const override { return tokens_; }
  size_t xsize() const override;
  size_t maxid() const override;
  size_t result(size_t i) const override { return result_[i]; }
  size_t answer(size_t i) const override { return answer_[i]; }
  size_t tag(size_t i) const override { return result_[i]; }
  const char* tag_label(size_t i) const override { return tag_name(result_[i]); }
  const char* tag_name(size_t j) const override;
  const char* column(size_t i, size_t j) const override { return x_[i][j]; }
  const char** columns(size_t i) const override {
    return const_cast<const char**>(x_[i].data());
  }
  size_t ysize() const override { return ysize_; }
  double marginal(size_t i, size_t j) const override;
  double marginal(size_t i) const override { return marginal(i, result_[i]); }
  double sequence_prob() const override;
  void set_penalty(size_t i, size_t j, double penalty) override;
  double penalty(size_t i, size_t j) const override;
  double forward_score(size_t i, size_t j) const override { return node_[i][j]->alpha; }
  double backward_score(size_t i, size_t j) const override { return node_[i][j]->beta; }
  double node_cost(size_t i, size_t j) const override { return node_[i][j]->cost; }
  double right_path_cost(size_t i, size_t j, size_t k) const override {
    return node_[i][j]->right_paths[k]->cost;
  }
  double left_path_cost(size_t i, size_t j, size_t k) const override {
    return node_[i][j]->left_paths[k]->cost;
  }
  double viterbi_score(size_t i, size_t j) const override { return node_[i][j]->best_score; }
  const int* node_features(size_t i, size_t j) const override { return node_[i][j]->features; }
  const int* right_path_features(size_t i, size_t j, size_t k) const override {
    return node_[i][j]->right_paths[k]->features;
  }
  const int* left_path_features(size_t i, size_t j, size_t k) const override {
    return node_[i][j]->left_paths[k]->features;
  }
  double log_z() const override { return Z_; }
  bool parse() override;
  bool empty() const override { return tokens_ == 0; }
  bool clear() override;
  bool next() override;
  const char* parse(const char* str) override;
  const char* toString() override;
  const char* toString(char* result, size_t size) override;
  const char* parse(const char* str, size_t length) override;
  const char* parse(const char* str, size_t length, char* result, size_t size) override;
  const char* what() override { return what_.str(); }

  // Reads one sentence of rows (up to an empty line, a line starting with
  // a space or a tab, or the end); false when a row is refused.
  bool read(std::istream* is);
  // One sentence from `is`, tagged, to `os`.
  bool parse_stream(std::istream* is, std::ostream* os);
  // Fills every node's alpha and beta and Z.
  void forwardbackward();
  // Learning: adds the model expectations to expected[] and subtracts the
  // reference counts; returns Z - score of the reference (the sentence's
  // negative log-likelihood). 0 for an empty sentence.
  double gradient(double* expected);
  // Learning: decodes; when the result differs from the reference adds 1
  // at every feature of the reference sequence and subtracts 1 at those of
  // the result, and returns minus (reference score - result score).
  double collins(double* collins);
  // Tokens whose result differs from the reference.
  size_t eval() const;
  // Learning: expands the features once; false on a malformed template.
  bool shrink();

  void set_thread_id(unsigned short id) { thread_id_ = id; }
  unsigned short thread_id() const { return thread_id_; }
  Allocator* allocator() { return allocator_; }
  size_t feature_id() const { return feature_id_; }
  void set_feature_id(size_t id) { feature_id_ = id; }
  Node* node(size_t i, size_t j) { return node_[i][j]; }
  void set_node(Node* n, size_t i, size_t j) { node_[i][j] = n; }
  // Scratch of the feature index's expansion, per tagger.
  std::string* expansion_buffer() { return &expanded_; }
  std::vector<int>* id_buffer() { return &ids_; }

 private:
  struct QueueElement {
    Node* node;
    QueueElement* next;
    double estimate;
    double score;
  };
  struct QueueElementComp {
    bool operator()(const QueueElement* a, const QueueElement* b) const {
      return a->estimate > b->estimate;
    }
  };
  using Agenda = std::priority_queue<QueueElement*, std::vector<QueueElement*>, QueueElementComp>;

  bool add2(size_t size, const char** column, bool copy);
  void buildLattice();
  void viterbi();
  bool initNbest();
  bool ParseText(const char* str, size_t length);

  int mode_ = kOwnModel;
  unsigned int vlevel_ = 0;
  unsigned int nbest_ = 0;
  size_t ysize_ = 0;
  double cost_ = 0;
  double Z_ = 0;
  size_t feature_id_ = 0;
  unsigned short thread_id_ = 0;
  FeatureIndex* feature_index_ = nullptr;
  Allocator* allocator_ = nullptr;
  // Rows and lattice rows of the current sentence are the first tokens_ of
  // these; later ones keep their capacity for the next sentence.
  size_t tokens_ = 0;
  std::vector<std::vector<const char*>> x_;
  std::vector<std::vector<Node*>> node_;
  std::vector<std::vector<double>> penalty_;
  std::vector<unsigned short> answer_;
  std::vector<unsigned short> result_;
  ErrorText what_;
  std::string os_;
  std::unique_ptr<Agenda> agenda_;
  std::unique_ptr<FreeList<QueueElement>> nbest_freelist_;
  std::string expanded_;
  std::vector<int> ids_;
};

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_TAGGER_H_
