// Internal types of the CRF tool kit: the tagger's pools (FreeList), its
// arena (Allocator with the FeatureCache of feature-id lists), the lattice
// (Node, Path) and the error text that every object keeps.
#ifndef CRFPP_TTS_LATTICE_H_
#define CRFPP_TTS_LATTICE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace crfpp_tts {

// A list of chunks of `chunk_size` elements handed out in runs of n
// consecutive elements; Rewind returns to the first chunk and keeps the
// memory. A run longer than a chunk gets a chunk of its own size, so that
// nothing is ever handed out past a chunk's end.
template <typename T>
class FreeList {
 public:
  explicit FreeList(size_t chunk_size) : chunk_size_(chunk_size) {}
  FreeList(const FreeList&) = delete;
  FreeList& operator=(const FreeList&) = delete;

  T* Alloc(size_t n = 1) {
    if (chunk_ >= chunks_.size() || position_ + n > chunks_[chunk_].size) {
      if (chunk_ < chunks_.size()) ++chunk_;
      position_ = 0;
      if (chunk_ == chunks_.size()) {
        chunks_.push_back(Chunk(n > chunk_size_ ? n : chunk_size_));
      } else if (chunks_[chunk_].size < n) {
        chunks_[chunk_] = Chunk(n);
      }
    }
    T* run = chunks_[chunk_].data.get() + position_;
    position_ += n;
    return run;
  }
  void Rewind() {
    chunk_ = 0;
    position_ = 0;
  }
  size_t chunk_size() const { return chunk_size_; }

 private:
  struct Chunk {
    explicit Chunk(size_t n) : data(new T[n]), size(n) {}
    std::unique_ptr<T[]> data;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  size_t chunk_size_;
  size_t chunk_ = 0;
  size_t position_ = 0;
};

struct Path;

// One lattice node: token `token` carrying tag `tag`.
struct Node {
  unsigned int token = 0;
  unsigned short tag = 0;
  double alpha = 0;
  double beta = 0;
  double cost = 0;
  double best_score = 0;
  Node* prev = nullptr;
  const int* features = nullptr;  // ended by -1, held by the feature cache
  std::vector<Path*> left_paths;   // ordered by ascending left tag
  std::vector<Path*> right_paths;  // ordered by ascending right tag

  void Clear() {
    alpha = beta = cost = best_score = 0;
    prev = nullptr;
    features = nullptr;
    left_paths.clear();
    right_paths.clear();
  }
};

// The transition from node `left` (token i-1) to node `right` (token i).
struct Path {
  Node* right;
  Node* left;
  const int* features;  // token i's bigram list, ended by -1
  double cost;

  void Clear() {
    right = left = nullptr;
    features = nullptr;
    cost = 0;
  }
  void Add(Node* left_node, Node* right_node) {
    left = left_node;
    right = right_node;
    left->right_paths.push_back(this);
    right->left_paths.push_back(this);
  }
};

// The feature-id lists of the sentences a tagger (or, in learning, every
// tagger of a training run) has expanded, each ended by -1, read by
// position.
class FeatureCache {
 public:
  FeatureCache() : pool_(131072) {}
  // Copies ids[0..n-1] and a terminating -1; the list gets the next
  // position.
  void Add(const std::vector<int>& ids);
  const int* operator[](size_t i) const { return starts_[i]; }
  size_t size() const { return starts_.size(); }
  void Clear() {
    starts_.clear();
    pool_.Rewind();
  }
  // Learning only: keeps, in every list, the ids present in `old_to_new`,
  // replaced by their new values.
  void Shrink(const std::map<int, int>& old_to_new);

 private:
  FreeList<int> pool_;
  std::vector<int*> starts_;
};

// The arena of a tagger (or of a training run): the feature cache, the
// characters of copied rows, and per thread a node pool and a path pool.
class Allocator {
 public:
  // Chunk sizes of the pools.
  static constexpr size_t kCharChunk = 8192;
  static constexpr size_t kNodeChunk = 8192;
  static constexpr size_t kPathChunk = 16 * 8192;

  explicit Allocator(size_t thread_num = 1);
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Copies `text` and its terminator into the character pool. A copy must
  // fit one chunk (the caller checks: text shorter than kCharChunk bytes).
  char* StrDup(const char* text, size_t length);
  Node* NewNode(size_t thread) { return node_pools_[thread]->Alloc(); }
  Path* NewPath(size_t thread) { return path_pools_[thread]->Alloc(); }
  // Rewinds the feature cache, the characters and every thread's pools.
  void Clear();
  // Rewinds one thread's node and path pools.
  void ClearFreeList(size_t thread) {
    node_pools_[thread]->Rewind();
    path_pools_[thread]->Rewind();
  }
  FeatureCache* feature_cache() { return &feature_cache_; }
  size_t thread_num() const { return node_pools_.size(); }

 private:
  FeatureCache feature_cache_;
  FreeList<char> chars_;
  std::vector<std::unique_ptr<FreeList<Node>>> node_pools_;
  std::vector<std::unique_ptr<FreeList<Path>>> path_pools_;
};

// The error text of a model, tagger or feature index: failures are
// appended; `what` reads it back.
class ErrorText {
 public:
  std::ostream& stream() { return text_; }
  // Appends "file(line) [condition] " and returns the stream for the
  // message.
  std::ostream& Fail(const char* file, int line, const char* condition);
  const char* str() {
    copy_ = text_.str();
    return copy_.c_str();
  }
  bool empty() const { return text_.str().empty(); }
  void clear() {
    text_.str("");
    text_.clear();
  }

 private:
  std::ostringstream text_;
  std::string copy_;
};

// Appends a failure to `error` (an ErrorText) and returns `failure` from the
// enclosing function when `condition` does not hold; the message is
// streamed after the macro:
//   CRF_CHECK(n >= xsize, what_, false) << "# x is small: size=" << n;
#define CRF_CHECK(condition, error, failure) \
  if (!(condition))                          \
  return ::crfpp_tts::internal::Returning<decltype(failure)>{failure} & \
         (error).Fail(__FILE__, __LINE__, #condition)

namespace internal {
// The value CRF_CHECK returns once its message is streamed ('<<' binds
// tighter than '&').
template <typename T>
struct Returning {
  T value;
  T operator&(std::ostream&) const { return value; }
};
}  // namespace internal

// Splits `line` in place at every tab and space into at most `max` fields
// (the last one keeps the rest of the line), dropping empty fields; each
// field is ended in place. Returns the number of fields.
size_t SplitColumns(char* line, size_t max, std::vector<char*>* fields);

}  // namespace crfpp_tts

#endif  // CRFPP_TTS_LATTICE_H_
