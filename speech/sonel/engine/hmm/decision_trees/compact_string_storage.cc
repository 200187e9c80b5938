/*
 * Fills the store in one of two modes: owning, with sizes_ and strings_ aimed at its own buffers,
 * or mapped, with them aimed at the caller's.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_string_storage.h"

#include <utility>

namespace speech {
namespace sonel {
namespace hmm {

void CompactStringStorage::resize_string_storage(uint32_t n) {
  if (owns_data_) {
    owned_sizes_.assign(n, 0);
    owned_strings_.assign(n, std::string());
    sizes_ = owned_sizes_.data();
    strings_.assign(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) strings_[i] = owned_strings_[i].data();
  }
  size_ = n;
}

void CompactStringStorage::set_string(uint32_t i, const std::string& text) {
  if (!owns_data_ || i >= owned_strings_.size()) return;
  owned_strings_[i] = text;
  owned_sizes_[i] = static_cast<unsigned char>(text.size());
  // Assigning may move the string's bytes, so the pointer is taken again.
  strings_[i] = owned_strings_[i].data();
}

void CompactStringStorage::Reset() {
  // Set first: resize_string_storage leaves both arrays alone while the store is not owning.
  owns_data_ = true;
  resize_string_storage(0);
}

void CompactStringStorage::Map(uint32_t count, const unsigned char* sizes,
                               std::vector<const char*> strings) {
  owns_data_ = false;
  owned_sizes_.clear();
  owned_strings_.clear();
  size_ = count;
  sizes_ = sizes;
  strings_ = std::move(strings);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
