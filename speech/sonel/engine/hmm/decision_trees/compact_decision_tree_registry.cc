/*
 * Builds compact trees from a regular registry, writes them as one encoding and reads that
 * encoding back. Compile numbers the questions first, because the trees store those numbers, then
 * converts and validates tree by tree. Both kinds of Load end in LoadMemoryMapped, which parses
 * the bytes at encoding_, checks them and prepares query_data_ last. Loaded questions point into
 * the encoding, so the mapped file or owned_encoding_ has to stay in place for as long as lookups
 * run.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"

#include <cstring>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_checker.h"
#include "speech/tts/engine/pipeline/resources/memory_backed_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// A memory-backed resource over a buffer it does not own.
class BufferResource : public tts::internal::MemoryBackedFileResource {
 public:
  // The false passed to SetData leaves ownership with the caller, so the buffer must outlive this
  // resource and its clones, which share the same bytes.
  BufferResource(const char* data, int64_t size, const std::string& name)
      : MemoryBackedFileResource(Flavor::kMemory) {
    SetData(data, size, false);
    filename_ = name;
  }
  FileResource* Clone() const override { return new BufferResource(buffer_, length_, filename_); }
  bool Get(const std::string& /*path*/, Mode /*mode*/, Hint /*hint*/) override { return false; }
};

// Save stores the stream count in one byte and each stream's tree count in a uint16; its casts
// would cut off larger counts.
constexpr size_t kMaxStreams = 255;
constexpr size_t kMaxTrees = 65535;

}  // namespace

void CompactDecisionTreeRegistry::Clear() {
  // The map holds raw pointers, so the sets are deleted before clear() drops them. Compiled
  // questions refer to index lists in compiler_data_, and loaded ones to the encoding, so
  // questions_ is cleared before either is released.
  for (auto& entry : *this) delete entry.second;
  clear();
  questions_.Clear();
  compiler_data_.reset();
  query_data_.Clear();
  owned_encoding_.clear();
  encoding_ = nullptr;
  encoding_size_ = 0;
  owns_encoding_ = true;
}

bool CompactDecisionTreeRegistry::Compile(const RegularDecisionTreeRegistry& regular) {
  SONEL_INFO("[hmm decision tree] Compiling compact decision trees ...");
  Clear();
  // questions_ keeps pointers into this data, so a member holds it until the next Clear.
  compiler_data_.reset(questions_.Compile(regular));
  if (compiler_data_ == nullptr) {
    SONEL_ERROR("Failed to compile questions!");
    return false;
  }
  if (regular.size() > kMaxStreams) {
    SONEL_ERROR("[hmm decision tree] %d streams, more than %d fit",
                static_cast<int>(regular.size()), static_cast<int>(kMaxStreams));
    Clear();
    return false;
  }
  int compiled = 0;
  for (const auto& stream : regular) {
    const std::vector<RegularDecisionTree*>& trees = stream.second->trees();
    if (trees.size() > kMaxTrees) {
      SONEL_ERROR("[hmm decision tree] Stream %d has %d trees, more than %d fit",
                  static_cast<int>(stream.first), static_cast<int>(trees.size()),
                  static_cast<int>(kMaxTrees));
      Clear();
      return false;
    }
    // The set enters the map before its trees are filled, so the Clear after a failed tree also
    // frees the unfinished set.
    auto* set = new CompactDecisionTreeSet(trees.size());
    (*this)[stream.first] = set;
    for (size_t i = 0; i < trees.size(); ++i) {
      if (!set->tree(i).MakeFromRegular(*trees[i], *compiler_data_)) {
        SONEL_ERROR("Failed to compile tree for state %d of stream %d", static_cast<int>(i),
                    static_cast<int>(stream.first));
        Clear();
        return false;
      }
      if (!CompactDecisionTreeChecker::Validate(*trees[i], set->tree(i), *compiler_data_)) {
        SONEL_ERROR("Failed to validate compiled tree for state %d of stream %d",
                    static_cast<int>(i), static_cast<int>(stream.first));
        Clear();
        return false;
      }
      ++compiled;
    }
  }
  SONEL_INFO("[hmm decision tree] Compiled %d trees.", compiled);
  return true;
}

uint32_t CompactDecisionTreeRegistry::EstimateBufferSize() const {
  // The 1 is the stream count byte; the 3 per stream is its type byte and uint16 tree count. Two
  // streams thus add 7 bytes to the questions and trees.
  uint32_t bytes = questions_.EstimateBufferSize() + 1;
  for (const auto& stream : *this) {
    bytes += 3;
    for (size_t i = 0; i < stream.second->size(); ++i) {
      bytes += stream.second->tree(i).EstimateBufferSize();
    }
  }
  return bytes;
}

bool CompactDecisionTreeRegistry::Save(tts::FileResource* file,
                                       const std::vector<ModelType>& /*types*/) const {
  const uint32_t size = EstimateBufferSize();
  SONEL_INFO("[hmm decision tree] Encoding in %d bytes ...", static_cast<int>(size));
  // The size word counts neither itself nor the padding. Being 4 bytes long, it leaves the padding
  // dependent on size alone: a size of 10 gives 16 bytes, the last 2 of them zero.
  if (!stored_io::WriteValue(file, size) || !questions_.Save(file) ||
      !stored_io::WriteValue(file, static_cast<uint8_t>(this->size()))) {
    return false;
  }
  for (const auto& stream : *this) {
    if (!stored_io::WriteValue(file, static_cast<uint8_t>(stream.first)) ||
        !stored_io::WriteValue(file, static_cast<uint16_t>(stream.second->size()))) {
      return false;
    }
    for (size_t i = 0; i < stream.second->size(); ++i) {
      if (!stream.second->tree(i).Save(file)) return false;
    }
  }
  return stored_io::WriteZeros(file, stored_io::PaddingTo4(size));
}

bool CompactDecisionTreeRegistry::Load(tts::FileResource* file,
                                       const std::vector<ModelType>& types) {
  Clear();
  uint32_t size = 0;
  if (!stored_io::ReadValue(file, &size)) {
    SONEL_ERROR("Failed to read encoding size");
    return false;
  }
  // Checked before the buffer below is allocated, so a corrupt size word cannot ask for up to 4 GB
  // that the file does not have.
  if (!stored_io::HasBytes(file, size)) {
    SONEL_ERROR("[hmm decision tree] Encoding size %u exceeds the bytes left in the file",
                size);
    return false;
  }
  if (file->is_memory_mapped()) {
    // LoadMemoryMapped compares against encoding_size_ and looks at owns_encoding_, so both are
    // set before the call. The file stands just past the size word here, where encoding_ has to
    // point.
    encoding_size_ = size;
    owns_encoding_ = false;
    encoding_ = file->BufferPtr();
    return LoadMemoryMapped(file, types);
  }
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  if (file->read(buffer.data(), 1, size) != static_cast<int64_t>(size)) {
    SONEL_ERROR("Failed to read encoding buffer");
    return false;
  }
  if (!stored_io::Skip(file, stored_io::PaddingTo4(size))) {
    SONEL_ERROR("Failed to read encoding buffer");
    return false;
  }
  // encoding_ is taken after the move, from the vector that stays with the registry. The wrapper
  // may go away on return because it only borrows those bytes.
  owned_encoding_ = std::move(buffer);
  encoding_ = owned_encoding_.data();
  encoding_size_ = size;
  owns_encoding_ = true;
  BufferResource wrapped(encoding_, size, "buffer");
  if (!LoadMemoryMapped(&wrapped, types)) {
    Clear();
    return false;
  }
  return true;
}

bool CompactDecisionTreeRegistry::Load(const std::string& path) {
  tts::SimpleFileResource file;
  // A path that cannot be opened leaves the registry's contents in place, since Clear runs in the
  // Load called below.
  if (!file.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) {
    SONEL_ERROR("Failed to open \"%s\" for reading", path.c_str());
    return false;
  }
  return Load(&file, {});
}

bool CompactDecisionTreeRegistry::LoadMemoryMapped(tts::FileResource* file,
                                                   const std::vector<ModelType>& /*types*/) {
  const int64_t start = file->Tell();
  if (!questions_.LoadMemoryMapped(file)) {
    SONEL_ERROR("Failed to load memory mapped questions");
    return false;
  }
  uint8_t streams = 0;
  if (!stored_io::ReadValue(file, &streams)) {
    SONEL_ERROR("Failed to read number of streams");
    return false;
  }
  for (int s = 0; s < streams; ++s) {
    uint8_t type = 0;
    if (!stored_io::ReadValue(file, &type)) {
      SONEL_ERROR("Failed to read stream ID");
      return false;
    }
    uint16_t trees = 0;
    if (!stored_io::ReadValue(file, &trees)) {
      SONEL_ERROR("Failed to read number of trees");
      return false;
    }
    std::unique_ptr<CompactDecisionTreeSet> set(new CompactDecisionTreeSet(trees));
    for (uint16_t i = 0; i < trees; ++i) {
      if (!set->tree(i).LoadMemoryMapped(file)) {
        SONEL_ERROR("Failed to read tree");
        return false;
      }
    }
    const ModelType model_type = static_cast<ModelType>(type);
    // With a repeated model type the first set stays; the later one has been read, to keep the
    // file position right, and is then freed.
    if (count(model_type) == 0) (*this)[model_type] = set.release();
  }
  const int64_t consumed = file->Tell() - start;
  // A parse that succeeds may still stop short of the size word or run past it into other file
  // data; both fail here.
  if (consumed != encoding_size_) {
    SONEL_ERROR(
        "[hmm decision tree] Integrity check failed: Encoding size is %d bytes, but read %d "
        "bytes.",
        static_cast<int>(encoding_size_), static_cast<int>(consumed));
    return false;
  }
  // A copied encoding is parsed without its padding, which Load passed over.
  if (!owns_encoding_ && !stored_io::Skip(file, stored_io::PaddingTo4(consumed))) {
    SONEL_ERROR("[hmm decision tree] Encoding padding missing");
    return false;
  }
  // Lookups use node values and string indices as indices: check them all.
  const uint16_t num_strings = static_cast<uint16_t>(questions_.num_strings());
  for (uint16_t q = 0; q < questions_.num_questions(); ++q) {
    const CompactQuestion question = questions_.question(q);
    for (int k = 0; k < question.size; ++k) {
      if (question.index(k) >= num_strings) {
        SONEL_ERROR("[hmm decision tree] Question %d refers to missing string %d", q,
                    question.index(k));
        return false;
      }
    }
  }
  for (const auto& stream : *this) {
    for (size_t i = 0; i < stream.second->size(); ++i) {
      if (!stream.second->tree(i).CheckIntegrity(questions_.num_questions())) {
        SONEL_ERROR("[hmm decision tree] Corrupt tree for state %d of stream %d",
                    static_cast<int>(i), static_cast<int>(stream.first));
        return false;
      }
    }
  }
  // Compile leaves query_data_ cleared; a successful load is what makes the registry ready for
  // queries.
  SOFT_CHECK(query_data_.Initialize( questions_.buffers(), questions_.sizes(), questions_.num_strings()), false);  // NOLINT
  return true;
}

bool CompactDecisionTreeRegistry::Equal(const CompactDecisionTreeRegistry& other) const {
  // A compiled registry has no encoding_, so it is unequal even to itself. The sizes are compared
  // first because memcmp reads encoding_size_ bytes from both sides.
  return encoding_ != nullptr && other.encoding_ != nullptr &&
         encoding_size_ == other.encoding_size_ &&
         memcmp(encoding_, other.encoding_, encoding_size_) == 0;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
