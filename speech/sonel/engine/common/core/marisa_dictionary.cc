#include "speech/sonel/engine/common/core/marisa_dictionary.h"

#include "base/packed/checksum.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

constexpr uint32_t kChecksumBytes = 8;

// True when the stored checksum `sum` is that of the image; else an ERROR.
bool SumMatches(const char* sum, const char* image, uint32_t size) {
  if (DecodeChecksum(sum) == Checksum::Of(image, size)) return true;
  SONEL_ERROR("Trie of %u bytes is damaged: its checksum does not match", size);
  return false;
}

}  // namespace

MarisaDictionary::MarisaDictionary() = default;
MarisaDictionary::~MarisaDictionary() = default;

void MarisaDictionary::Add(const std::string& key) { keys_.push_back(key); }

void MarisaDictionary::Reserve(size_t n) { keys_.reserve(n); }

bool MarisaDictionary::Build(CompressionType compression) {
  if (keys_.empty()) return true;
  trie_.reset();
  trie_size_ = 0;
  std::unique_ptr<MarisaTrie> trie(MarisaTrie::BuildFromSymbols(keys_, compression));
  if (trie == nullptr) {
    SONEL_ERROR("Failed to build trie!");
    return false;
  }
  std::string image;
  if (!trie->WriteToString(&image) || image.size() > UINT32_MAX) {
    SONEL_ERROR("Failed to convert trie to buffer");
    return false;
  }
  trie_ = std::move(trie);
  trie_size_ = static_cast<uint32_t>(image.size());
  return true;
}

bool MarisaDictionary::Lookup(const std::string& key, unsigned int* id) const {
  if (trie_ == nullptr) return false;
  *id = trie_->Lookup(key);
  return *id != MarisaTrie::NotFound();
}

bool MarisaDictionary::HasKey(const std::string& key) const {
  unsigned int id;
  return Lookup(key, &id);
}

bool MarisaDictionary::RestoreKey(unsigned int id, std::string* key) const {
  if (trie_ == nullptr) return false;
  *key = trie_->Restore(id);
  return !key->empty();
}

int MarisaDictionary::PrefixSearch(const std::string& prefix, std::vector<std::string>* keys,
                                   std::vector<unsigned int>* ids) const {
  keys->clear();
  ids->clear();
  if (trie_ == nullptr) return 0;
  return trie_->Predict(prefix, ids, keys);
}

bool MarisaDictionary::LongestMatch(const std::string& text, std::string* match) const {
  return trie_ != nullptr && trie_->LongestMatch(text, match);
}

unsigned int MarisaDictionary::NumKeys() const {
  return trie_ != nullptr ? trie_->NumKeys() : static_cast<unsigned int>(keys_.size());
}

uint64_t MarisaDictionary::SizeInBytes() const {
  if (trie_size_ == 0) return 4;
  return 4 + kChecksumBytes + static_cast<uint64_t>(trie_size_) + stored_io::PaddingTo4(trie_size_);
}

void MarisaDictionary::Clear() {
  trie_size_ = 0;
  trie_.reset();
  keys_.clear();
}

bool MarisaDictionary::Save(tts::FileResource* resource) const {
  if (!stored_io::WriteItems(resource, &trie_size_, 1)) {
    SONEL_ERROR("Failed to write trie size");
    return false;
  }
  if (trie_ != nullptr) {
    std::string image;
    if (!trie_->WriteToString(&image) || image.size() != trie_size_) {
      SONEL_ERROR("Failed to convert trie to buffer");
      return false;
    }
    const std::string sum = EncodeChecksum(Checksum::Of(image.data(), image.size()));
    if (!stored_io::WriteItems(resource, sum.data(), kChecksumBytes) ||
        !stored_io::WriteItems(resource, image.data(), trie_size_)) {
      SONEL_ERROR("Failed to write trie");
      return false;
    }
  }
  if (!stored_io::WriteZeros(resource, stored_io::PaddingTo4(trie_size_))) {
    SONEL_ERROR("Failed to write padding");
    return false;
  }
  return true;
}

bool MarisaDictionary::Load(tts::FileResource* resource) {
  // A stored dictionary replaces the previous trie, also when it is empty.
  trie_.reset();
  trie_size_ = 0;
  uint32_t trie_size = 0;
  if (!stored_io::ReadValue(resource, &trie_size)) {
    SONEL_ERROR("Failed to read trie size");
    return false;
  }
  if (trie_size == 0) return true;
  const uint32_t padding = stored_io::PaddingTo4(trie_size);
  char sum[kChecksumBytes];
  if (!stored_io::HasBytes(resource, kChecksumBytes + static_cast<uint64_t>(trie_size) + padding) ||
      resource->read(sum, 1, kChecksumBytes) != kChecksumBytes) {
    SONEL_ERROR("Trie of %u bytes runs past the end of the file (%lld bytes left)", trie_size,
                static_cast<long long>(stored_io::RemainingBytes(resource)));
    return false;
  }
  std::unique_ptr<MarisaTrie> trie;
  // The trie library reads its 64-bit words in place with instructions that
  // ARM faults on (a bus error) at an address that is not a multiple of 4.
  // The stored layouts keep tries 4-byte aligned, but one after a text tag
  // (in a voice) can be anywhere: such an image is copied instead.
  const char* at = resource->is_memory_mapped() ? resource->BufferPtr() : nullptr;
  if (at != nullptr && reinterpret_cast<uintptr_t>(at) % 4 == 0) {
    if (!SumMatches(sum, at, trie_size)) return false;
    trie.reset(MarisaTrie::Map(at, trie_size));
    if (trie != nullptr && !stored_io::Skip(resource, trie_size)) trie.reset();
  } else {
    std::string image(trie_size, '\0');
    if (resource->read(&image[0], 1, trie_size) != trie_size) {
      SONEL_ERROR("Failed to read trie buffer!");
      return false;
    }
    if (!SumMatches(sum, image.data(), trie_size)) return false;
    trie.reset(MarisaTrie::CreateFromBlob(image));
  }
  if (trie == nullptr) {
    SONEL_ERROR("Failed to memory map the trie");
    return false;
  }
  if (!stored_io::Skip(resource, padding)) {
    SONEL_ERROR("Failed to read trie buffer!");
    return false;
  }
  trie_ = std::move(trie);
  trie_size_ = trie_size;
  return true;
}

}  // namespace sonel
}  // namespace speech
