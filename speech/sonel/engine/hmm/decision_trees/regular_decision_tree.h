// The decision trees of standard HMM voices as linked node objects: one tree
// per HMM state, one set of trees (with the questions they ask) per stream.
//
//   unsigned int pdf;
//   if (set.FindPdfId(registry, model_name, state, pdf, nullptr)) ...
//
// Pdf indices count from 1 within one state: the number after the last '_'
// of a leaf name ("x_s2_17" is pdf 17). Loaded trees are read-only and may
// be shared by several threads.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/decision_tree_base.h"
#include "speech/sonel/engine/hmm/decision_trees/patt_match_question.h"

namespace speech {
namespace sonel {
namespace hmm {

class FastSpecQuery_by_Ulbrim;
class QuestionTextAnswers;
class QuestionTextIndex;
class RegularDecisionTreeRegistry;

// Pdf index to leaf name.
typedef std::unordered_map<int, std::string> PdfMap;

// The streams a tree serves, as its HTS header names them.
class TreeStreamInfo {
 public:
  // Splits `text` at ',', drops empty pieces and reads each with atoi;
  // false, the list unchanged, when no piece remains.
  bool MakeFromTree(const std::string& text);
  // The list first, first + 1, ..., last; true.
  bool MakeFromEditor(unsigned int first, unsigned int last);
  // The numbers in decimal joined by ",".
  std::string ToString() const;
  bool empty() const { return streams_.empty(); }
  bool clusters_stream(int stream) const;
  const std::vector<int>& streams() const { return streams_; }

 private:
  std::vector<int> streams_;
};

class RegularTreeNode : public DecisionTreeNodeBase {
 public:
  RegularTreeNode() = default;
  explicit RegularTreeNode(int node_number) : node_number_(node_number) {}

  // The branches (both null at a leaf). Every node of a regular tree is a
  // RegularTreeNode.
  RegularTreeNode* yes() { return static_cast<RegularTreeNode*>(YesBranch()); }
  const RegularTreeNode* yes() const { return static_cast<const RegularTreeNode*>(YesBranch()); }
  RegularTreeNode* no() { return static_cast<RegularTreeNode*>(NoBranch()); }
  const RegularTreeNode* no() const { return static_cast<const RegularTreeNode*>(NoBranch()); }

  // Chains the nodes created but not yet described while a tree is read.
  RegularTreeNode* pending() const { return pending_; }
  void set_pending(RegularTreeNode* node) { pending_ = node; }
  // The number the HTS text gives an internal node (0 for the root).
  int node_number() const { return node_number_; }
  void set_node_number(int number) { node_number_ = number; }
  // For a leaf: the pdf index; 0 otherwise.
  int pdf_index() const { return pdf_index_; }
  void set_pdf_index(int index) { pdf_index_ = index; }
  // For a leaf: the pdf's name as written in the text.
  const std::string& leaf_name() const { return leaf_name_; }
  void set_leaf_name(const std::string& name) { leaf_name_ = name; }
  // For an internal node of an indexed tree set: its question's slot in
  // the set's QuestionTextIndex; -1 otherwise.
  int question_slot() const { return question_slot_; }
  void set_question_slot(int slot) { question_slot_ = slot; }

  // Inserts (pdf index, leaf name) for every leaf child of the internal
  // nodes of this subtree (no child first, then yes child; the first name
  // of an index stays). False when a flattened node lacks a branch, so a
  // single leaf fails.
  bool CollectPdfs(PdfMap* pdfs);

 private:
  RegularTreeNode* pending_ = nullptr;
  int node_number_ = 0;
  int pdf_index_ = 0;
  int question_slot_ = -1;
  std::string leaf_name_;
};

// The internal nodes of the subtree under `node` by node number: 0 and the
// negative numbers first (0, -1, -2, ...), then the positive ones
// increasing; a later node of an equal number replaces the earlier. The
// root alone when the subtree has no internal node.
void FlattenTree(RegularTreeNode* node, std::vector<RegularTreeNode*>* nodes);

class RegularDecisionTree : public DecisionTreeBase {
 public:
  RegularDecisionTree() = default;
  RegularDecisionTree(int state_number, const TreeStreamInfo& streams)
      : state_number_(state_number), streams_(streams) {}

  RegularTreeNode* root_node() const { return static_cast<RegularTreeNode*>(root()); }

  // The leaf reached by the name, or null for a tree without root.
  const RegularTreeNode* Find(const PattMatchPredictee& predictee) const;
  // The same, answering each question from `answers` when it holds it and
  // recording the answers it computes.
  const RegularTreeNode* FindRemembering(const PattMatchPredictee& predictee,
                                         std::unordered_map<const void*, bool>* answers) const;
  // The same, answering each question of a node with a slot in `answers`'
  // index from `answers`.
  const RegularTreeNode* FindAnswering(const PattMatchPredictee& predictee,
                                       QuestionTextAnswers* answers) const;
  // The same, recording the question names asked and their answers.
  const RegularTreeNode* FindAndTrace(const PattMatchPredictee& predictee,
                                      std::vector<std::string>* names,
                                      std::vector<bool>* answers) const;

  // The number of the tree's HTS header (-1 until read).
  int state_number() const { return state_number_; }
  const TreeStreamInfo& streams() const { return streams_; }
  // The part before the first '_' of the first leaf met as a no child.
  const std::string& tree_name() const { return tree_name_; }
  void set_tree_name(const std::string& name) { tree_name_ = name; }
  RegularTreeNode* last_created() const { return last_created_; }
  void set_last_created(RegularTreeNode* node) { last_created_ = node; }
  // When set the writer leaves out the stream list.
  bool suppress_streams() const { return suppress_streams_; }
  void set_suppress_streams(bool suppress) { suppress_streams_ = suppress; }

 private:
  int state_number_ = -1;
  TreeStreamInfo streams_;
  std::string tree_name_;
  RegularTreeNode* last_created_ = nullptr;
  bool suppress_streams_ = false;
};

// The trees of one stream (tree i for state i) and the questions they ask.
class RegularDecisionTreeSet {
 public:
  RegularDecisionTreeSet() = default;
  RegularDecisionTreeSet(const RegularDecisionTreeSet&) = delete;
  RegularDecisionTreeSet& operator=(const RegularDecisionTreeSet&) = delete;
  // Deletes the trees, then the owned questions.
  ~RegularDecisionTreeSet();

  const PattMatchQuestions& questions() const { return questions_; }
  PattMatchQuestions& questions() { return questions_; }
  // Shares the argument's questions (see PattMatchQuestions::CopyFrom).
  void set_questions(const PattMatchQuestions& questions) { questions_.CopyFrom(questions); }

  const std::vector<RegularDecisionTree*>& trees() const { return trees_; }
  // Appends a tree and takes it.
  void AddTree(RegularDecisionTree* tree) { trees_.push_back(tree); }

  // Gives every internal node of the trees the slot of its question in
  // `index` (not owned; it must outlive the set), which the lookups with a
  // matcher then answer from. The index is finished by the caller.
  void IndexQuestions(QuestionTextIndex* index);
  const QuestionTextIndex* question_index() const { return question_index_; }

  // The pdf index of `name` in the tree of `state`; false (pdf unchanged)
  // when the state has no tree or no leaf is reached. The registry is not
  // used (it gives regular and compact sets one calling shape); the
  // matcher (may be null) keeps the answers of the questions asked about
  // `name` for the next lookups of that name.
  bool FindPdfId(const RegularDecisionTreeRegistry& registry, const std::string& name,
                 unsigned short state, unsigned int& pdf,
                 FastSpecQuery_by_Ulbrim* query) const;
  // The same, with the questions asked and their answers.
  bool FindPdfIdAndTrace(const RegularDecisionTreeRegistry& registry, const std::string& name,
                         unsigned short state, unsigned int* pdf,
                         std::vector<std::string>* names, std::vector<bool>* answers) const;

  // Numbers the pdfs of the whole stream consecutively, state after state
  // (the order of the pools). False after "Failed to collect leafs for
  // state %d" or "PDF %d already exits in the container!".
  bool CollectPdfs(PdfMap* pdfs) const;

 private:
  std::vector<RegularDecisionTree*> trees_;
  PattMatchQuestions questions_;
  const QuestionTextIndex* question_index_ = nullptr;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_REGULAR_DECISION_TREE_H_
