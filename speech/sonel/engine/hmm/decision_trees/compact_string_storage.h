// CompactStringStorage: the pattern strings of a compact question registry
// as a count, one size byte per string and one pointer per string to its
// bytes (not terminated). Either it owns the sizes and the strings (when
// compiled), or they point into a mapped encoding (when loaded), which must
// outlive the store.
#ifndef SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_STRING_STORAGE_H_
#define SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_STRING_STORAGE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {

class CompactStringStorage {
 public:
  CompactStringStorage() = default;
  CompactStringStorage(const CompactStringStorage&) = delete;
  CompactStringStorage& operator=(const CompactStringStorage&) = delete;

  // When owning: n zero sizes and n empty strings in place of the old ones.
  // In every case the count becomes n.
  void resize_string_storage(uint32_t n);
  // Stores a copy of `text` as string i (owning stores only; i < size(),
  // text.size() <= 255).
  void set_string(uint32_t i, const std::string& text);
  // Empty and owning again.
  void Reset();
  // Points at `count` sizes and strings in a mapped buffer, without owning
  // them.
  void Map(uint32_t count, const unsigned char* sizes, std::vector<const char*> strings);

  uint32_t size() const { return size_; }
  bool owns_data() const { return owns_data_; }
  const unsigned char* sizes() const { return sizes_; }
  const char* const* strings() const { return strings_.data(); }
  // String i (i < size()) as text.
  std::string string(uint32_t i) const {
    return i < strings_.size() ? std::string(strings_[i], sizes_[i]) : std::string();
  }

 private:
  uint32_t size_ = 0;
  const unsigned char* sizes_ = nullptr;
  std::vector<const char*> strings_;
  bool owns_data_ = true;
  std::vector<unsigned char> owned_sizes_;
  std::vector<std::string> owned_strings_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DECISION_TREES_COMPACT_STRING_STORAGE_H_
