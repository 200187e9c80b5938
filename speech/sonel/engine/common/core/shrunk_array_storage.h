// speech::sonel::ShrunkArrayStorage: the container in which data files keep
// one bit-packed integer array (ShrunkArray): its descriptor and its words.
//
// Loading from a memory-backed resource does not copy the words: the
// storage points into the mapping and does not own them (they must outlive
// the storage); otherwise it allocates and reads them.
//
// Stored form (little-endian, no padding): uint64 d0; uint64 d1; uint32 n;
// n uint64 words. Mapped words therefore sit 20 bytes after the start of the
// record; the ShrunkArray readers read them at any alignment.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_SHRUNK_ARRAY_STORAGE_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_SHRUNK_ARRAY_STORAGE_H_

#include <cstdint>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class ShrunkArrayStorage {
 public:
  // Empty: size 0, owned, no words.
  ShrunkArrayStorage();
  ~ShrunkArrayStorage();
  ShrunkArrayStorage(const ShrunkArrayStorage&) = delete;
  ShrunkArrayStorage& operator=(const ShrunkArrayStorage&) = delete;

  // Holds a copy (ShrunkArray::Copy) of `words` with `descriptor`, as
  // ShrunkArray::Write made them.
  void Assign(const uint64_t descriptor[2], const std::vector<uint64_t>& words);
  // Size 0; owned words are freed.
  void Clear();

  const uint64_t* descriptor() const { return descriptor_; }
  const uint64_t* words() const { return words_; }
  uint32_t size() const { return size_; }
  bool owned() const { return owned_; }
  // The stored size: 20 + 8 * size.
  uint64_t SizeInBytes() const { return 20 + 8 * static_cast<uint64_t>(size_); }

  // Binds `reader` to the array of `n` elements, checking the descriptor and
  // the block headers against the words; false (after an ERROR line) when
  // the stored array is damaged.
  bool BindChecked(ShrunkArray::Reader* reader, uint64_t n) const;

  // Writes the stored form; false (after an ERROR line) on a short write.
  bool Save(tts::FileResource* resource) const;
  // Reads the stored form, mapping the words when the resource is memory
  // backed; false (after an ERROR line) on a short read or a word count
  // beyond the end of the file. After a failure the storage is empty.
  bool Load(tts::FileResource* resource);

 private:
  bool owned_ = true;
  uint64_t descriptor_[2] = {0, 0};
  uint32_t size_ = 0;
  uint64_t* words_ = nullptr;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_SHRUNK_ARRAY_STORAGE_H_
