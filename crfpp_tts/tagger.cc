/*
 * Tags one sentence at a time with a conditional random field. An open call or set_model sets
 * mode_, which decides who owns the feature index and the allocator. add stores rows, parse has
 * the feature index build features, buildLattice scores nodes and paths, and forwardbackward,
 * viterbi and next work on that lattice to set Z_, result_ and cost_, which toString prints. In
 * training, gradient and collins drive the same steps. The cost of a node or path is a score,
 * higher being better, while cost_ is the negated total. Row vectors may be longer than tokens_,
 * the current sentence length.
 */
#include "crfpp_tts/tagger.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "crfpp_tts/decoder_feature_index.h"
#include "crfpp_tts/feature_index.h"
#include "crfpp_tts/model.h"
#include "crfpp_tts/param.h"

namespace crfpp_tts {
namespace {

constexpr size_t kMaxColumns = 8192;
constexpr size_t kMaxLine = 8192;

// log(exp(x) + exp(y)), with the first term taken as it is.
double LogSumExp(double x, double y, bool first) {
  // x is ignored here, so a sum can start from 0 without that 0 being counted as a term exp(0) =
  // 1.
  if (first) return y;
  const double hi = x > y ? x : y;
  const double lo = x > y ? y : x;
  // Past a gap of 50 the smaller term would add less than 2e-22, so hi alone will do.
  if (hi > lo + 50) return hi;
  // Taking hi out of the sum keeps the exponent at or below 0, so large scores do not overflow
  // exp. For x = y = 2 the result is 2 + log 2, about 2.693.
  return hi + std::log(std::exp(lo - hi) + 1.0);
}

// printf "%f": six decimals.
void AppendReal(std::string* out, double value) {
  char number[64];
  snprintf(number, sizeof(number), "%f", value);
  out->append(number);
}

}  // namespace

TaggerImpl::~TaggerImpl() { close(); }

// Frees what the current mode owns: index and allocator for kOwnModel, the allocator alone for
// kSharedModel. Freed pointers are set to null, so a second call, such as the destructor's after a
// failed open, does no harm.
void TaggerImpl::close() {
  if (mode_ == kOwnModel) {
    delete feature_index_;
    feature_index_ = nullptr;
    delete allocator_;
    allocator_ = nullptr;
  } else if (mode_ == kSharedModel) {
    delete allocator_;
    allocator_ = nullptr;
  }
  // Learning: neither is the tagger's.
}

bool TaggerImpl::open(FeatureIndex* feature_index, Allocator* allocator) {
  // Has to run before mode_ changes, because close decides by the old mode what to delete.
  close();
  mode_ = kLearning;
  feature_index_ = feature_index;
  allocator_ = allocator;
  ysize_ = feature_index_->ysize();
  return true;
}

bool TaggerImpl::open(FeatureIndex* feature_index, unsigned int nbest, unsigned int vlevel) {
  close();
  mode_ = kSharedModel;
  feature_index_ = feature_index;
  nbest_ = nbest;
  vlevel_ = vlevel;
  allocator_ = new Allocator;
  ysize_ = feature_index_->ysize();
  return true;
}

bool TaggerImpl::open(const Param& param) {
  close();
  // After help or version was printed, open returns false without adding a reason to what_.
  if (!param.help_version()) {
    close();
    return false;
  }
  nbest_ = param.get<unsigned int>("nbest");
  vlevel_ = param.get<unsigned int>("verbose");
  // Set before the two allocations, so that close on the failure paths below frees them.
  mode_ = kOwnModel;
  DecoderFeatureIndex* index = new DecoderFeatureIndex;
  feature_index_ = index;
  allocator_ = new Allocator;
  const std::string model = param.get<std::string>("model");
  if (!index->OpenFromFile(model.c_str())) {
    // The reason is copied out before close deletes the index that holds it.
    what_.stream() << index->what();
    close();
    return false;
  }
  const double c = param.get<double>("cost-factor");
  // Written as a negated test so that NaN fails too. Text that is not a number reads as 0 and is
  // refused here as well.
  if (!(std::isfinite(c) && c > 0.0)) {
    what_.stream() << "cost factor must be positive";
    close();
    return false;
  }
  feature_index_->set_cost_factor(c);
  ysize_ = feature_index_->ysize();
  return true;
}

bool TaggerImpl::open(int argc, char** argv) {
  Param param;
  if (!param.open(argc, argv, kModelOptions)) {
    what_.stream() << param.what();
    close();
    return false;
  }
  return open(param);
}

bool TaggerImpl::open(const char* arg) {
  Param param;
  if (!param.open(arg, kModelOptions)) {
    what_.stream() << param.what();
    close();
    return false;
  }
  return open(param);
}

bool TaggerImpl::set_model(const Model& model) {
  const ModelImpl& impl = static_cast<const ModelImpl&>(model);
  // Checked first, so a model without an index leaves the tagger as it was.
  if (impl.feature_index() == nullptr) return false;
  if (mode_ == kOwnModel) {
    delete feature_index_;
    feature_index_ = nullptr;
  } else if (mode_ == kLearning) {
    // The learning allocator is borrowed: it is dropped, not deleted, and replaced by one of the
    // tagger's own. In the other modes the allocator already belongs to the tagger and is kept.
    allocator_ = nullptr;
  }
  if (allocator_ == nullptr) allocator_ = new Allocator;
  mode_ = kSharedModel;
  // Borrowed from the model; close does not delete it in this mode, so it must outlive its use
  // here.
  feature_index_ = impl.feature_index();
  nbest_ = impl.nbest();
  vlevel_ = impl.vlevel();
  ysize_ = feature_index_->ysize();
  return true;
}

const float* TaggerImpl::weight_vector() const {
  return feature_index_ != nullptr ? feature_index_->alpha_float() : nullptr;
}

void TaggerImpl::set_cost_factor(float cost_factor) {
  // A value that is not finite and positive is ignored without a report, as is a call with no
  // index.
  if (std::isfinite(cost_factor) && cost_factor > 0 && feature_index_ != nullptr) feature_index_->set_cost_factor(cost_factor);
}

float TaggerImpl::cost_factor() const {
  return feature_index_ != nullptr ? static_cast<float>(feature_index_->cost_factor()) : 0.0f;
}

size_t TaggerImpl::xsize() const { return feature_index_ != nullptr ? feature_index_->xsize() : 0; }

size_t TaggerImpl::maxid() const { return feature_index_ != nullptr ? feature_index_->size() : 0; }

const char* TaggerImpl::tag_name(size_t j) const { return feature_index_->y(j); }

bool TaggerImpl::add(size_t size, const char** column) { return add2(size, column, true); }

bool TaggerImpl::add(const char* line) {
  CRF_CHECK(feature_index_ != nullptr && allocator_ != nullptr, what_, false)
      << "no model is open";
  const size_t length = std::strlen(line);
  CRF_CHECK(length + 1 < Allocator::kCharChunk, what_, false)
      << "row too long: " << length << " bytes (at most " << Allocator::kCharChunk - 2 << ")";
  // The row is copied before it is split, because add2 is told not to copy and stores the field
  // pointers as they are.
  char* copy = allocator_->StrDup(line, length);
  std::vector<char*> fields;
  SplitColumns(copy, kMaxColumns, &fields);
  return add2(fields.size(), const_cast<const char**>(fields.data()), false);
}

bool TaggerImpl::add2(size_t size, const char** column, bool copy) {
  CRF_CHECK(feature_index_ != nullptr && allocator_ != nullptr, what_, false)
      << "no model is open";
  const size_t xsize = feature_index_->xsize();
  // Learning needs one more column, the reference tag, right after the feature columns. With xsize
  // 2 a row needs 3 columns and row[2] is the tag. Further columns are allowed; they are stored
  // and printed.
  const size_t needed = mode_ == kLearning ? xsize + 1 : xsize;
  CRF_CHECK(size >= needed, what_, false) << "# x is small: size=" << size << " xsize=" << xsize;
  // The lengths are checked before the sentence is touched, so a column that is too long leaves
  // tokens_ unchanged.
  if (copy) {
    for (size_t k = 0; k < size; ++k) {
      CRF_CHECK(std::strlen(column[k]) + 1 < Allocator::kCharChunk, what_, false)
          << "column too long: " << std::strlen(column[k]) << " bytes (at most "
          << Allocator::kCharChunk - 2 << ")";
    }
  }
  const size_t i = tokens_;
  // The four vectors grow together, and just when no row is left over from an earlier, longer
  // sentence. A reused row is reset below.
  if (i == x_.size()) {
    x_.emplace_back();
    node_.emplace_back();
    answer_.push_back(0);
    result_.push_back(0);
  }
  std::vector<const char*>& row = x_[i];
  row.clear();
  for (size_t k = 0; k < size; ++k) {
    row.push_back(copy ? allocator_->StrDup(column[k], std::strlen(column[k])) : column[k]);
  }
  answer_[i] = 0;
  result_[i] = 0;
  ++tokens_;
  if (mode_ == kLearning) {
    int found = -1;
    for (size_t j = 0; j < ysize_; ++j) {
      if (std::strcmp(row[xsize], feature_index_->y(j)) == 0) found = static_cast<int>(j);
    }
    CRF_CHECK(found != -1, what_, false) << "cannot find answer: " << row[xsize];
    answer_[i] = static_cast<unsigned short>(found);
  }
  node_[i].assign(ysize_, nullptr);
  return true;
}

bool TaggerImpl::clear() {
  // In learning mode the allocator is not the tagger's, so its memory is left alone. The row
  // vectors keep their size for reuse; tokens_ = 0 is what empties the sentence.
  if (mode_ == kOwnModel || mode_ == kSharedModel) {
    if (allocator_ != nullptr) allocator_->Clear();
  }
  tokens_ = 0;
  cost_ = 0;
  Z_ = 0;
  return true;
}

void TaggerImpl::set_penalty(size_t i, size_t j, double penalty) {
  // Positions outside the current sentence are ignored, so rows must be added before their
  // penalties are set. The value is added to the node's score, so a negative one makes the tag
  // less likely.
  if (i >= tokens_ || j >= ysize_) return;
  if (penalty_.size() < tokens_) penalty_.resize(tokens_);
  for (std::vector<double>& row : penalty_) row.resize(ysize_, 0.0);
  penalty_[i][j] = penalty;
}

double TaggerImpl::penalty(size_t i, size_t j) const {
  if (i >= penalty_.size() || j >= penalty_[i].size()) return 0;
  return penalty_[i][j];
}

void TaggerImpl::buildLattice() {
  if (tokens_ == 0) return;
  // The loops below use node_[i][j] without a null check, so this call has to fill the slots that
  // add2 set to null.
  feature_index_->rebuildFeatures(this);
  for (size_t i = 0; i < tokens_; ++i) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = node_[i][j];
      feature_index_->calcCost(n);
      // Visiting left paths alone reaches a path from its right-hand node, so it is not scored
      // twice.
      for (Path* p : n->left_paths) feature_index_->calcCost(p);
    }
  }
  // Penalties apply to the rows the table has (it grows with the sentences
  // that set them).
  const size_t rows = penalty_.size() < tokens_ ? penalty_.size() : tokens_;
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < ysize_ && j < penalty_[i].size(); ++j) {
      node_[i][j]->cost += penalty_[i][j];
    }
  }
}

// Works in log space. alpha sums the ways to reach a node from the start and beta the ways from it
// to the end, and both include the node's own cost. Needs the costs set by buildLattice.
void TaggerImpl::forwardbackward() {
  if (tokens_ == 0) return;
  for (size_t i = 0; i < tokens_; ++i) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = node_[i][j];
      double alpha = 0;
      bool first = true;
      for (const Path* p : n->left_paths) {
        alpha = LogSumExp(alpha, p->cost + p->left->alpha, first);
        first = false;
      }
      n->alpha = alpha + n->cost;
    }
  }
  // The decrement sits in the test, so the unsigned index runs from tokens_ - 1 down to 0 without
  // wrapping.
  for (size_t i = tokens_; i-- > 0;) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = node_[i][j];
      double beta = 0;
      bool first = true;
      for (const Path* p : n->right_paths) {
        beta = LogSumExp(beta, p->cost + p->right->beta, first);
        first = false;
      }
      n->beta = beta + n->cost;
    }
  }
  Z_ = 0;
  // beta in the first row covers whole sentences, so their log sum is the normalizer. For one
  // token with tag costs 0 and 1, Z_ is 1 + log(1 + exp(-1)), about 1.313.
  for (size_t j = 0; j < ysize_; ++j) Z_ = LogSumExp(Z_, node_[0][j]->beta, j == 0);
}

// Finds the highest-scoring tag sequence and stores it in result_. Needs at least one token and
// one tag, which the callers ensure or the last-row lookup would go out of range.
void TaggerImpl::viterbi() {
  for (size_t i = 0; i < tokens_; ++i) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = node_[i][j];
      double best = -1e37;
      Node* choice = nullptr;
      for (const Path* p : n->left_paths) {
        const double score = p->cost + p->left->best_score + n->cost;
        // A strict comparison, so on a tie the first path is kept; the last row likewise keeps the
        // lowest tag.
        if (score > best) {
          best = score;
          choice = p->left;
        }
      }
      n->prev = choice;
      n->best_score = choice != nullptr ? best : n->cost;
    }
  }
  double best = -1e37;
  Node* last = nullptr;
  for (size_t j = 0; j < ysize_; ++j) {
    Node* n = node_[tokens_ - 1][j];
    // The null test makes sure some node is chosen, even if no score is above the starting value.
    if (last == nullptr || n->best_score > best) {
      best = n->best_score;
      last = n;
    }
  }
  // Follows prev back to the first token, whose node has none, writing one tag per token.
  for (Node* n = last; n != nullptr; n = n->prev) result_[n->token] = n->tag;
  cost_ = -last->best_score;
}

bool TaggerImpl::parse() {
  CRF_CHECK(feature_index_ != nullptr && allocator_ != nullptr, what_, false)
      << "no model is open";
  CRF_CHECK(feature_index_->buildFeatures(this, &what_), what_, false) << "";
  if (tokens_ == 0) return true;
  CRF_CHECK(ysize_ > 0, what_, false) << "the model has no tags";
  buildLattice();
  // The probabilities printed with n-best or verbose output need Z_, alpha and beta; plain tagging
  // skips that work.
  if (nbest_ != 0 || vlevel_ != 0) forwardbackward();
  viterbi();
  // Must follow viterbi, because the search seeds itself from best_score.
  if (nbest_ != 0) initNbest();
  return true;
}

double TaggerImpl::marginal(size_t i, size_t j) const {
  const Node* n = node_[i][j];
  // The node's cost is in both alpha and beta, so it is taken off once. Valid after
  // forwardbackward, which parse runs when nbest_ or vlevel_ is not 0. With costs 0 and 1 for a
  // single token, the second tag gets exp(1 - 1.313), about 0.731.
  return std::exp(n->alpha + n->beta - n->cost - Z_);
}

double TaggerImpl::sequence_prob() const { return std::exp(-cost_ - Z_); }

bool TaggerImpl::initNbest() {
  if (agenda_ == nullptr) {
    agenda_.reset(new Agenda);
    nbest_freelist_.reset(new FreeList<QueueElement>(128));
  }
  nbest_freelist_->Rewind();
  while (!agenda_->empty()) agenda_->pop();
  const size_t k = tokens_ - 1;
  // The search runs from the last token to the first, so each tag of the last row starts one
  // partial sequence. Scores are negated here, to match cost_.
  for (size_t j = 0; j < ysize_; ++j) {
    QueueElement* e = nbest_freelist_->Alloc();
    e->node = node_[k][j];
    e->estimate = -node_[k][j]->best_score;
    e->score = -node_[k][j]->cost;
    e->next = nullptr;
    agenda_->push(e);
  }
  return true;
}

bool TaggerImpl::next() {
  if (agenda_ == nullptr) return false;
  while (!agenda_->empty()) {
    QueueElement* top = agenda_->top();
    agenda_->pop();
    Node* rnode = top->node;
    // Reaching the first token completes a sequence. The next links then lead forward through the
    // sentence, and the queue keeps its remaining entries for the following call.
    if (rnode->token == 0) {
      for (QueueElement* e = top; e != nullptr; e = e->next) result_[e->node->token] = e->node->tag;
      cost_ = top->score;
      return true;
    }
    for (const Path* p : rnode->left_paths) {
      QueueElement* e = nbest_freelist_->Alloc();
      e->node = p->left;
      e->score = top->score - (p->cost + p->left->cost);
      // score covers the part already chosen; estimate adds the best possible rest, which
      // best_score gives exactly. With top->score -3, path cost 0.5, left cost 1 and left
      // best_score 2.5, score is -4.5 and estimate is -6.
      e->estimate = top->score - (p->cost + p->left->best_score);
      // Several elements may share this tail, so top must stay intact after it has left the queue.
      e->next = top;
      agenda_->push(e);
    }
  }
  return false;
}

bool TaggerImpl::read(std::istream* is) {
  clear();
  std::string line;
  while (true) {
    if (!std::getline(*is, line)) return true;
    if (line.size() >= kMaxLine) {
      fprintf(stderr, "Line is too long:%s\n", line.c_str());
      continue;
    }
    // An empty line or one that starts with a blank or tab ends the sentence, as does the end of
    // the stream. Text after that line stays in the stream for the next call.
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return true;
    if (!add(line.c_str())) return false;
  }
}

bool TaggerImpl::parse_stream(std::istream* is, std::ostream* os) {
  if (!read(is) || !parse()) return false;
  // An empty sentence is a success that writes nothing, so true does not mean there was output.
  if (tokens_ == 0) return true;
  toString();
  os->write(os_.data(), static_cast<std::streamsize>(os_.size()));
  return true;
}

bool TaggerImpl::ParseText(const char* str, size_t length) {
  clear();
  size_t begin = 0;
  std::string line;
  while (begin < length) {
    const char* end = static_cast<const char*>(std::memchr(str + begin, '\n', length - begin));
    const size_t stop = end != nullptr ? static_cast<size_t>(end - str) : length;
    line.assign(str + begin, stop - begin);
    // Without a final newline stop equals length, so begin passes length and the loop ends after
    // this line.
    begin = stop + 1;
    if (line.size() >= kMaxLine) {
      fprintf(stderr, "Line is too long:%s\n", line.c_str());
      continue;
    }
    // Text after the first sentence is ignored.
    if (line.empty() || line[0] == ' ' || line[0] == '\t') break;
    if (!add(line.c_str())) return false;
  }
  return parse();
}

const char* TaggerImpl::parse(const char* str) { return parse(str, std::strlen(str)); }

const char* TaggerImpl::parse(const char* str, size_t length) {
  if (!ParseText(str, length)) return nullptr;
  return toString();
}

const char* TaggerImpl::parse(const char* str, size_t length, char* result, size_t size) {
  if (!ParseText(str, length) || tokens_ == 0) return nullptr;
  return toString(result, size);
}

const char* TaggerImpl::toString(char* result, size_t size) {
  toString();
  if (os_.size() + 1 >= size) return nullptr;
  std::memcpy(result, os_.c_str(), os_.size() + 1);
  return result;
}

// Returns a pointer into os_, good until the next call that rewrites it.
const char* TaggerImpl::toString() {
  os_.clear();
  auto block = [this]() {
    for (size_t i = 0; i < tokens_; ++i) {
      for (const char* c : x_[i]) {
        os_.append(c);
        os_.push_back('\t');
      }
      os_.append(tag_name(result_[i]));
      if (vlevel_ >= 1) {
        os_.push_back('/');
        AppendReal(&os_, marginal(i));
      }
      if (vlevel_ >= 2) {
        // Level 2 lists each tag with its probability; with one token and costs 0 and 1 that gives
        // "N/0.268941" and "V/0.731059" for tags N and V.
        for (size_t j = 0; j < ysize_; ++j) {
          os_.push_back('\t');
          os_.append(tag_name(j));
          os_.push_back('/');
          AppendReal(&os_, marginal(i, j));
        }
      }
      os_.push_back('\n');
    }
    os_.push_back('\n');
  };
  if (nbest_ >= 1) {
    for (size_t k = 0; k < nbest_; ++k) {
      // next replaces result_ and cost_, so the probability and the block below describe the
      // sequence just taken. Fewer than nbest_ sequences may exist. The queue is refilled by
      // parse, not here.
      if (!next()) break;
      os_.append("# ");
      os_.append(std::to_string(k));
      os_.push_back(' ');
      AppendReal(&os_, sequence_prob());
      os_.push_back('\n');
      block();
    }
  } else {
    if (vlevel_ >= 1) {
      os_.append("# ");
      AppendReal(&os_, sequence_prob());
      os_.push_back('\n');
    }
    block();
  }
  return os_.c_str();
}

// Adds the expected feature counts minus the reference counts to expected, and returns Z_ minus
// the reference score, the negative log-likelihood of the sentence. Both use costs that include
// penalties.
double TaggerImpl::gradient(double* expected) {
  if (tokens_ == 0) return 0.0;
  buildLattice();
  forwardbackward();
  const size_t y = ysize_;
  for (size_t i = 0; i < tokens_; ++i) {
    for (size_t j = 0; j < y; ++j) {
      const Node* n = node_[i][j];
      const double c = std::exp(n->alpha + n->beta - n->cost - Z_);
      for (const int* f = n->features; *f != -1; ++f) expected[*f + n->tag] += c;
      for (const Path* p : n->left_paths) {
        const double pc = std::exp(p->left->alpha + p->cost + p->right->beta - Z_);
        // A path feature has one weight per tag pair, in rows by left tag: with 3 tags, left 1 and
        // right 2 give offset 1 * 3 + 2 = 5. The feature list ends at -1.
        const size_t offset = p->left->tag * y + p->right->tag;
        for (const int* f = p->features; *f != -1; ++f) expected[*f + offset] += pc;
      }
    }
  }
  double s = 0.0;
  for (size_t i = 0; i < tokens_; ++i) {
    const Node* n = node_[i][answer_[i]];
    for (const int* f = n->features; *f != -1; ++f) --expected[*f + n->tag];
    s += n->cost;
    for (const Path* p : n->left_paths) {
      // Of the paths into this node, the one that comes from the previous token's reference tag is
      // on the reference sequence.
      if (p->left->tag == answer_[p->left->token]) {
        const size_t offset = p->left->tag * y + p->right->tag;
        for (const int* f = p->features; *f != -1; ++f) --expected[*f + offset];
        s += p->cost;
        break;
      }
    }
  }
  // Leaves the best tags in result_, so that eval can count the errors for this sentence.
  viterbi();
  return Z_ - s;
}

double TaggerImpl::collins(double* collins) {
  if (tokens_ == 0) return 0.0;
  buildLattice();
  viterbi();
  // When the result equals the reference the counts would cancel, so collins is left untouched.
  if (eval() == 0) return 0.0;
  const size_t y = ysize_;
  double s = 0.0;
  // +1 along the reference, -1 along the result.
  for (int sign : {1, -1}) {
    const std::vector<unsigned short>& tags = sign > 0 ? answer_ : result_;
    for (size_t i = 0; i < tokens_; ++i) {
      const Node* n = node_[i][tags[i]];
      for (const int* f = n->features; *f != -1; ++f) collins[*f + n->tag] += sign;
      s += sign * n->cost;
      for (const Path* p : n->left_paths) {
        if (p->left->tag == tags[p->left->token]) {
          const size_t offset = p->left->tag * y + p->right->tag;
          for (const int* f = p->features; *f != -1; ++f) collins[*f + offset] += sign;
          s += sign * p->cost;
          break;
        }
      }
    }
  }
  // s is the reference score minus the result score. With 4.0 and 5.5 it is -1.5, and the loss
  // returned is 1.5.
  return -s;
}

size_t TaggerImpl::eval() const {
  size_t errors = 0;
  for (size_t i = 0; i < tokens_; ++i) errors += answer_[i] != result_[i];
  return errors;
}

bool TaggerImpl::shrink() {
  // Features are built while the rows are in place; then the spare rows past tokens_ are given
  // back. The four vectors are cut to the same length, as add2 expects.
  CRF_CHECK(feature_index_->buildFeatures(this, &what_), what_, false) << "";
  x_.resize(tokens_);
  x_.shrink_to_fit();
  node_.resize(tokens_);
  node_.shrink_to_fit();
  answer_.resize(tokens_);
  answer_.shrink_to_fit();
  result_.resize(tokens_);
  result_.shrink_to_fit();
  return true;
}

}  // namespace crfpp_tts
