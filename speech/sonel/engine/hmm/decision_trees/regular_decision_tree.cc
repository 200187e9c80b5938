/*
 * Walks decision trees from a model name to the pdf index at a leaf, with one tree per state in a
 * set. The walks follow the same branches and differ in where an answer comes from: the node's own
 * matcher, a map of answers already given, or the slots of a QuestionTextIndex. IndexQuestions has
 * to store those slots before the index is finished, and FindPdfId uses them only once it is.
 * Remembered answers live in the caller's query object and hold for one name at a time.
 * CollectPdfs lists the leaves instead, going through FlattenTree.
 */
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/decision_trees/question_text_index.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// 0, -1, -2, ... first, then 1, 2, ...
bool FlatOrder(const RegularTreeNode* a, const RegularTreeNode* b) {
  const int x = a->node_number();
  const int y = b->node_number();
  if ((x <= 0) != (y <= 0)) return x <= 0;
  // Both groups run away from zero: -1 comes before -2, and 1 before 2. Equal numbers give false
  // either way, as std::sort requires.
  return x <= 0 ? x > y : x < y;
}

// Maps node number to node for the nodes that have a yes branch. Where two nodes share a number,
// the one visited later replaces the earlier.
void GatherInternal(RegularTreeNode* node, std::unordered_map<int, RegularTreeNode*>* nodes) {
  // An explicit stack: trees read from files may be deep.
  std::vector<RegularTreeNode*> stack = {node};
  while (!stack.empty()) {
    RegularTreeNode* current = stack.back();
    stack.pop_back();
    // Missing children are pushed like any others and dropped here, as are leaves.
    if (current == nullptr || current->YesBranch() == nullptr) continue;
    (*nodes)[current->node_number()] = current;
    stack.push_back(current->no());
    stack.push_back(current->yes());
  }
}

}  // namespace

// Reads numbers separated by commas and skips empty pieces, so "3,,4" gives 3 and 4. When nothing
// is found it returns false and keeps the former streams.
bool TreeStreamInfo::MakeFromTree(const std::string& text) {
  std::vector<int> streams;
  size_t start = 0;
  // The last piece sets start to size + 1, which ends the loop; a start equal to the size, as
  // after a trailing comma, yields one empty piece.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) streams.push_back(atoi(text.substr(start, end - start).c_str()));
    start = end + 1;
  }
  if (streams.empty()) return false;
  streams_ = streams;
  return true;
}

// Takes the range with both ends included: 2 and 4 give 2, 3, 4. A first above last leaves the
// list empty and still returns true.
bool TreeStreamInfo::MakeFromEditor(unsigned int first, unsigned int last) {
  streams_.clear();
  for (unsigned int s = first; s <= last; ++s) {
    streams_.push_back(static_cast<int>(s));
    if (s == last) break;  // last may be the largest unsigned value.
  }
  return true;
}

// Writes the form MakeFromTree reads: streams 3 and 4 become "3,4".
std::string TreeStreamInfo::ToString() const {
  std::string text;
  for (size_t i = 0; i < streams_.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(streams_[i]);
  }
  return text;
}

bool TreeStreamInfo::clusters_stream(int stream) const {
  return std::find(streams_.begin(), streams_.end(), stream) != streams_.end();
}

// Lists the internal nodes in FlatOrder. A tree without any gives its root alone, and a null root
// gives an empty list. The nodes still belong to the tree.
void FlattenTree(RegularTreeNode* node, std::vector<RegularTreeNode*>* nodes) {
  std::unordered_map<int, RegularTreeNode*> gathered;
  GatherInternal(node, &gathered);
  nodes->clear();
  if (gathered.empty()) {
    if (node != nullptr) nodes->push_back(node);
    return;
  }
  for (const auto& entry : gathered) nodes->push_back(entry.second);
  // The map yields its entries in no fixed order, so the sort is what makes the list repeatable.
  std::sort(nodes->begin(), nodes->end(), FlatOrder);
}

bool RegularTreeNode::CollectPdfs(PdfMap* pdfs) {
  std::vector<RegularTreeNode*> nodes;
  FlattenTree(this, &nodes);
  for (RegularTreeNode* node : nodes) {
    if (node->yes() == nullptr || node->no() == nullptr) return false;
    for (const RegularTreeNode* child : {node->no(), node->yes()}) {
      // emplace keeps the first name met for a pdf index, so leaves sharing a pdf count once in
      // the map's size, which the set's CollectPdfs adds to its offset.
      if (child->IsLeaf()) pdfs->emplace(child->pdf_index(), child->leaf_name());
    }
  }
  return true;
}

const RegularTreeNode* RegularDecisionTree::Find(const PattMatchPredictee& predictee) const {
  return FindAndTrace(predictee, nullptr, nullptr);
}

// Either output may be null. When both are given they stay in step: answers[i] is the reply to
// names[i], from the root down, and the leaf itself is not listed. A missing root or branch ends
// the walk with null.
const RegularTreeNode* RegularDecisionTree::FindAndTrace(const PattMatchPredictee& predictee,
                                                         std::vector<std::string>* names,
                                                         std::vector<bool>* answers) const {
  if (names != nullptr) names->clear();
  if (answers != nullptr) answers->clear();
  const RegularTreeNode* node = root_node();
  while (node != nullptr && !node->IsLeaf()) {
    const bool answer = node->Satisfies(predictee);
    if (names != nullptr) names->push_back(node->GetName());
    if (answers != nullptr) answers->push_back(answer);
    node = answer ? node->yes() : node->no();
  }
  return node;
}

// The map is keyed by question and not by name, so nodes and trees that share a question match it
// once. The caller must empty the map before asking about another name.
const RegularTreeNode* RegularDecisionTree::FindRemembering(
    const PattMatchPredictee& predictee, std::unordered_map<const void*, bool>* answers) const {
  const RegularTreeNode* node = root_node();
  while (node != nullptr && !node->IsLeaf()) {
    const auto known = answers->find(node->question());
    bool answer;
    if (known != answers->end()) {
      answer = known->second;
    } else {
      answer = node->Satisfies(predictee);
      answers->emplace(node->question(), answer);
    }
    node = answer ? node->yes() : node->no();
  }
  return node;
}

// `answers` must already be reset to the predictee's name, because the slots are answered from the
// name it holds.
const RegularTreeNode* RegularDecisionTree::FindAnswering(const PattMatchPredictee& predictee,
                                                          QuestionTextAnswers* answers) const {
  const QuestionTextIndex& index = *answers->index();
  const RegularTreeNode* node = root_node();
  while (node != nullptr && !node->IsLeaf()) {
    const int slot = node->question_slot();
    // A slot counts only if the index holds this node's own question there. With -1, or a slot
    // that belongs to some other question, the node's matcher answers instead.
    const bool answer = slot >= 0 && static_cast<size_t>(slot) < index.question_count() &&
                                index.question(slot) == node->question()
                            ? answers->Answer(slot)
                            : node->Satisfies(predictee);
    node = answer ? node->yes() : node->no();
  }
  return node;
}

void RegularDecisionTreeSet::IndexQuestions(QuestionTextIndex* index) {
  for (RegularDecisionTree* tree : trees_) {
    // An explicit stack: trees read from files may be deep.
    std::vector<RegularTreeNode*> stack = {tree->root_node()};
    while (!stack.empty()) {
      RegularTreeNode* node = stack.back();
      stack.pop_back();
      if (node == nullptr || node->IsLeaf()) continue;
      // A question used by several nodes gets the same slot each time. One that is not a
      // PattMatchQuestion becomes null in the cast and gets -1, which sends that node to its
      // matcher. After Finish all nodes would get -1.
      node->set_question_slot(
          index->AddQuestion(dynamic_cast<const PattMatchQuestion*>(node->question())));
      stack.push_back(node->no());
      stack.push_back(node->yes());
    }
  }
  // The index is borrowed and may still be unfinished here; until Finish, FindPdfId keeps to the
  // remembering walk.
  question_index_ = index;
}

RegularDecisionTreeSet::~RegularDecisionTreeSet() {
  // The nodes point to the questions, so the trees go first.
  for (RegularDecisionTree* tree : trees_) delete tree;
  questions_.clear();
}

// `state` selects the tree. On false, for a state past the last tree or a walk that ends without a
// leaf, `pdf` is left as it was.
bool RegularDecisionTreeSet::FindPdfId(const RegularDecisionTreeRegistry& /*registry*/,
                                       const std::string& name, unsigned short state,
                                       unsigned int& pdf,
                                       FastSpecQuery_by_Ulbrim* query) const {
  if (state >= trees_.size()) return false;
  const RegularTreeNode* leaf = nullptr;
  if (query == nullptr) {
    leaf = trees_[state]->Find(PattMatchPredictee(name));
  } else {
    FastSpecQueryBase::QuestionAnswers* known = query->question_answers();
    if (question_index_ != nullptr && question_index_->finished()) {
      std::unique_ptr<QuestionTextAnswers>& answers = known->text_answers;
      // As long as index and name stay the same the object is kept, so the states and streams of
      // one name share a single trie search. Another index numbers its slots differently and needs
      // a new object.
      if (answers == nullptr || answers->index() != question_index_) {
        answers.reset(new QuestionTextAnswers(*question_index_));
        answers->Reset(name);
      } else if (answers->name() != name) {
        answers->Reset(name);
      }
      leaf = trees_[state]->FindAnswering(PattMatchPredictee(name), answers.get());
    } else {
      if (known->name != name) {
        known->name = name;
        // The keys do not carry the name, so old answers would be taken for answers about the new
        // one.
        known->answers.clear();
      }
      leaf = trees_[state]->FindRemembering(PattMatchPredictee(name), &known->answers);
    }
  }
  if (leaf == nullptr) return false;
  pdf = static_cast<unsigned int>(leaf->pdf_index());
  return true;
}

bool RegularDecisionTreeSet::FindPdfIdAndTrace(const RegularDecisionTreeRegistry& /*registry*/,
                                               const std::string& name, unsigned short state,
                                               unsigned int* pdf,
                                               std::vector<std::string>* names,
                                               std::vector<bool>* answers) const {
  if (state >= trees_.size()) return false;
  // Uses the plain walk, so the trace does not depend on remembered answers or on the index.
  const RegularTreeNode* leaf = trees_[state]->FindAndTrace(PattMatchPredictee(name), names,
                                                            answers);
  if (leaf == nullptr) return false;
  *pdf = static_cast<unsigned int>(leaf->pdf_index());
  return true;
}

// Merges the states' pdfs under running keys: if state 0 has the indices 1 to 16, index 1 of state
// 1 becomes 17. On failure, `pdfs` keeps the entries added so far.
bool RegularDecisionTreeSet::CollectPdfs(PdfMap* pdfs) const {
  int offset = 0;
  for (size_t i = 0; i < trees_.size(); ++i) {
    PdfMap state_pdfs;
    RegularTreeNode* root = trees_[i]->root_node();
    if (root == nullptr || !root->CollectPdfs(&state_pdfs)) {
      SONEL_ERROR("Failed to collect leafs for state %d", static_cast<int>(i));
      return false;
    }
    for (const auto& entry : state_pdfs) {
      const int key = entry.first + offset;
      // The offset grows by the number of distinct pdfs, so gaps can collide: indices 1 and 3 in
      // state 0 give an offset of 2, and index 1 of state 1 then lands on 3.
      if (pdfs->count(key) != 0) {
        SONEL_ERROR("PDF %d already exits in the container!", key);
        return false;
      }
      pdfs->emplace(key, entry.second);
    }
    offset += static_cast<int>(state_pdfs.size());
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
