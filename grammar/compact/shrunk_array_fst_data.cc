/*
 * Packs integer vectors into 64-bit words, stores them as framed regions in a stream, and binds
 * readers to the result. A region's words live either in an array filled by Pack or in the file
 * object made by Read, and one pointer serves both cases. The column classes add the reader, which
 * can be bound only once that pointer is set; regions that came from a stream are bound with a
 * check against the expected number of values.
 */
#include "grammar/compact/shrunk_array_fst_data.h"

#include "grammar/compact/compact_io.h"

namespace nlp_fst {
namespace internal {
namespace {

constexpr int kPackingOption = 3;

// Replaces the array in `owned`, so callers must fetch their word pointer again afterwards. `size`
// counts words, not values, and no words leave a null array.
template <class T>
void PackValues(const std::vector<T>& values, uint64_t descriptor[2],
                std::unique_ptr<uint64_t[]>* owned, int64_t* size) {
  std::vector<uint64_t> words;
  ShrunkArray::Write(values.data(), values.size(), kPackingOption, descriptor, &words);
  owned->reset(words.empty() ? nullptr : ShrunkArray::Copy(words));
  *size = words.size();
}

}  // namespace

void ShrunkArrayData::Pack(const std::vector<uint8_t>& values) {
  PackValues(values, descriptor_, &owned_, &size_);
  words_ = owned_.get();
}

void ShrunkArrayData::Pack(const std::vector<uint16_t>& values) {
  PackValues(values, descriptor_, &owned_, &size_);
  words_ = owned_.get();
}

void ShrunkArrayData::Pack(const std::vector<uint32_t>& values) {
  PackValues(values, descriptor_, &owned_, &size_);
  words_ = owned_.get();
}

bool ShrunkArrayData::Write(std::ostream& strm, const FstWriteOptions& opts) const {
  auto align = [&]() {
    if (opts.align && !AlignOutput(strm)) {
      LOG(ERROR) << "Write: Alignment failed: " << opts.source;
      return false;
    }
    return true;
  };
  if (!align()) return false;
  WriteValue(strm, static_cast<int64_t>(8 * size_));
  if (!align()) return false;
  WriteValue(strm, descriptor_[0]);
  WriteValue(strm, descriptor_[1]);
  if (!align()) return false;
  // An empty region has a null pointer and ends after the descriptor.
  if (size_ > 0) strm.write(reinterpret_cast<const char*>(words_), 8 * size_);
  return true;
}

bool ShrunkArrayData::Read(std::istream& strm, const FstReadOptions& opts,
                           const FstHeader& hdr) {
  // The file's own header decides about padding, not the options, because the same three gaps must
  // be skipped that the writer left.
  const bool aligned = hdr.GetFlags() & FstHeader::IS_ALIGNED;
  auto align = [&]() {
    if (aligned && !AlignInput(strm)) {
      LOG(ERROR) << "Read: Alignment failed: " << opts.source;
      return false;
    }
    return true;
  };
  if (!align()) return false;
  int64_t bytes = 0;
  if (!ReadValue(strm, &bytes)) {
    LOG(ERROR) << "Read: Failed to read size of region: " << opts.source;
    return false;
  }
  // Only whole words are accepted: 24 bytes give 3 words, while 20 would lose a tail in the
  // division below.
  if (bytes < 0 || bytes % 8 != 0) {
    LOG(ERROR) << "Read: Bad size of region: " << bytes << ": " << opts.source;
    return false;
  }
  if (!align()) return false;
  if (!ReadValue(strm, &descriptor_[0]) || !ReadValue(strm, &descriptor_[1])) {
    LOG(ERROR) << "Read: Read failed: " << opts.source;
    return false;
  }
  if (!align()) return false;
  // Compared before mapping, so that a damaged count is not used as a request for memory. A
  // negative result skips the comparison.
  const int64_t left = BytesLeft(strm);
  if (left >= 0 && bytes > left) {
    LOG(ERROR) << "Read: Read failed: " << opts.source;
    return false;
  }
  mapped_.reset(
      MappedFile::Map(&strm, opts.mode == FstReadOptions::MAP, opts.source, bytes));
  if (!strm || mapped_ == nullptr) {
    mapped_.reset();
    LOG(ERROR) << "Read: Read failed: " << opts.source;
    return false;
  }
  // A packed array is given up only now that the mapping has succeeded.
  owned_.reset();
  words_ = static_cast<const uint64_t*>(mapped_->data());
  size_ = bytes / 8;
  return true;
}

void ShrunkArrayColumn::Bind() {
  reader_.reset(ShrunkArray::Reader::New());
  reader_->Bind(data_.words(), data_.descriptor());
}

ShrunkArray::Reader* ShrunkArrayColumn::NewCursor() const {
  ShrunkArray::Reader* reader = ShrunkArray::Reader::New();
  if (checked_) {
    // The check also limits the record slots to those inside the words; a
    // plain Bind would let a damaged value index records outside them. Only
    // an empty region, which is never read, can fail it here (the reader
    // then stays unbound).
    reader->BindChecked(data_.words(), data_.size(), data_.descriptor(), n_);
  } else {
    reader->Bind(data_.words(), data_.descriptor());
  }
  return reader;
}

bool ShrunkArrayColumn::Read(std::istream& strm, const FstReadOptions& opts,
                             const FstHeader& hdr, uint64_t n) {
  if (!data_.Read(strm, opts, hdr)) return false;
  checked_ = true;
  n_ = n;
  reader_.reset(ShrunkArray::Reader::New());
  // With n = 0, as for the element columns of an FST without elements, the reader stays unbound
  // and the read still succeeds.
  if (n > 0 && !reader_->BindChecked(data_.words(), data_.size(), data_.descriptor(), n)) {
    LOG(ERROR) << "Read: Damaged region of " << n << " values: " << opts.source;
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace nlp_fst
