#include "speech/sonel/engine/common/core/marisa_dictionary.h"

#include <cstring>
#include <string>

#include "base/packed/checksum.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

constexpr uint32_t kChecksumBytes = 8;

// Every image of the trie library starts with this 16-byte header.
constexpr char kImageHeader[] = "We love Marisa.";
constexpr uint32_t kImageHeaderBytes = sizeof(kImageHeader);

bool StartsImage(const char* bytes) { return memcmp(bytes, kImageHeader, kImageHeaderBytes) == 0; }

// Blocks of an earlier writer held the image's checksum between the size and
// the image. Such a block is told from one laid out as size, image and
// padding by where the library's header lies (the bytes after the size are
// the start of an image in one, a checksum in the other); its checksum is
// then verified and skipped. True, with the position on the image, for a
// block of either layout whose checksum (if any) matches.
bool SkipEarlierChecksum(tts::FileResource* resource, uint32_t trie_size) {
  const uint32_t padding = stored_io::PaddingTo4(trie_size);
  if (trie_size < kImageHeaderBytes ||
      !stored_io::HasBytes(resource, kChecksumBytes + static_cast<uint64_t>(trie_size) + padding)) {
    return true;
  }
  const int64_t at = resource->Tell();
  char head[kChecksumBytes + kImageHeaderBytes];
  if (resource->read(head, 1, sizeof(head)) != static_cast<int64_t>(sizeof(head)) ||
      StartsImage(head) || !StartsImage(head + kChecksumBytes)) {
    return resource->Seek(tts::FileResource::FROM_START, at);
  }
  Checksum checksum;
  const bool mapped = resource->is_memory_mapped() && resource->BufferPtr() != nullptr;
  bool ok = resource->Seek(tts::FileResource::FROM_START, at + kChecksumBytes);
  if (ok && mapped) {
    checksum.Update(resource->BufferPtr(), trie_size);
  } else if (ok) {
    std::string image(trie_size, '\0');
    ok = resource->read(&image[0], 1, trie_size) == trie_size &&
         resource->Seek(tts::FileResource::FROM_START, at + kChecksumBytes);
    checksum.Update(image.data(), image.size());
  }
  if (ok && checksum.Value() != DecodeChecksum(head)) {
    SONEL_ERROR("Trie of %u bytes is damaged: its checksum does not match", trie_size);
    return false;
  }
  return ok;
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
  return 4 + static_cast<uint64_t>(trie_size_) + stored_io::PaddingTo4(trie_size_);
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
    if (!stored_io::WriteItems(resource, image.data(), trie_size_)) {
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
  if (!SkipEarlierChecksum(resource, trie_size)) return false;
  if (!stored_io::HasBytes(resource, static_cast<uint64_t>(trie_size) + padding)) {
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
    trie.reset(MarisaTrie::Map(at, trie_size));
    if (trie != nullptr && !stored_io::Skip(resource, trie_size)) trie.reset();
  } else {
    std::string image(trie_size, '\0');
    if (resource->read(&image[0], 1, trie_size) != trie_size) {
      SONEL_ERROR("Failed to read trie buffer!");
      return false;
    }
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
