/*
 * Keeps a packed array's descriptor and words, the words either in a heap array that it frees or
 * behind a pointer into a mapped file. owned_ records which, and Clear goes by it, so Assign and
 * Load clear the old words before they change the flag. Save writes the descriptor, the word count
 * and the words in the order in which Load reads them. Load checks sizes; whether the words hold
 * the expected number of elements is left to BindChecked.
 */
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {

ShrunkArrayStorage::ShrunkArrayStorage() = default;

ShrunkArrayStorage::~ShrunkArrayStorage() { Clear(); }

void ShrunkArrayStorage::Assign(const uint64_t descriptor[2],
                                const std::vector<uint64_t>& words) {
  Clear();
  descriptor_[0] = descriptor[0];
  descriptor_[1] = descriptor[1];
  words_ = ShrunkArray::Copy(words);
  owned_ = true;
  size_ = static_cast<uint32_t>(words.size());
}

// descriptor_ keeps its last values and a mapped words_ pointer stays set; size_ is what marks the
// storage as empty.
void ShrunkArrayStorage::Clear() {
  size_ = 0;
  if (owned_) {
    delete[] words_;
    words_ = nullptr;
  }
}

bool ShrunkArrayStorage::BindChecked(ShrunkArray::Reader* reader, uint64_t n) const {
  if (!reader->BindChecked(words_, size_, descriptor_, n)) {
    SONEL_ERROR("Packed array of %llu elements does not fit its %u words",
                static_cast<unsigned long long>(n), size_);
    return false;
  }
  return true;
}

bool ShrunkArrayStorage::Save(tts::FileResource* resource) const {
  if (!stored_io::WriteItems(resource, descriptor_, 2)) {
    SONEL_ERROR("Failed to write key!");
    return false;
  }
  if (!stored_io::WriteItems(resource, &size_, 1)) {
    SONEL_ERROR("Failed to write size of values container");
    return false;
  }
  if (!stored_io::WriteItems(resource, words_, size_)) {
    SONEL_ERROR("Failed to write compressed values");
    return false;
  }
  return true;
}

bool ShrunkArrayStorage::Load(tts::FileResource* resource) {
  Clear();
  // Clear leaves owned_ false after a mapped load, and words allocated below must be freed later.
  owned_ = true;
  words_ = nullptr;
  if (resource->SafeRead(descriptor_, 2, false) != 2) {
    SONEL_ERROR("Failed to read decode key!");
    return false;
  }
  uint32_t size = 0;
  if (!stored_io::ReadValue(resource, &size)) {
    SONEL_ERROR("Failed to read size of container");
    return false;
  }
  if (size == 0) return true;
  // The product is taken in 64 bits: 2^29 words times 8 would wrap to 0 in 32.
  if (!stored_io::HasBytes(resource, 8 * static_cast<uint64_t>(size))) {
    SONEL_ERROR("Container of %u words runs past the end of the file (%lld bytes left)", size,
                static_cast<long long>(stored_io::RemainingBytes(resource)));
    return false;
  }
  if (resource->is_memory_mapped()) {
    // The pointer is taken before Skip moves the position past the words.
    const char* at = resource->BufferPtr();
    if (at == nullptr || !stored_io::Skip(resource, 8 * static_cast<uint64_t>(size))) {
      SONEL_ERROR("Failed to read values!");
      return false;
    }
    // The readers load words with memcpy, so any alignment will do.
    words_ = reinterpret_cast<uint64_t*>(const_cast<char*>(at));
    owned_ = false;
    size_ = size;
    return true;
  }
  words_ = new uint64_t[size];
  if (resource->SafeRead(words_, size, false) != size) {
    SONEL_ERROR("Failed to read values!");
    Clear();
    return false;
  }
  // Set last, so that a failed read leaves size 0.
  size_ = size;
  return true;
}

}  // namespace sonel
}  // namespace speech
