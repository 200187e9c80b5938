#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

#include <algorithm>
#include <cstring>

namespace speech {
namespace tts {

ResourceStreamBuffer::ResourceStreamBuffer(FileResource* resource)
    : resource_(resource) {
  setg(nullptr, nullptr, nullptr);
  // The last byte of the output area takes the character of overflow().
  setp(output_, output_ + kBlockSize - 1);
}

ResourceStreamBuffer::~ResourceStreamBuffer() {
  if (writing()) {
    sync();
    resource_->flush();
  }
}

const char* ResourceStreamBuffer::InPlace(int64_t position, int64_t count) {
  if (resource_ == nullptr || writing() || position < 0 || count < 0) return nullptr;
  const char* here = resource_->BufferPtr();
  const int64_t at = resource_->Tell();
  if (here == nullptr || at < 0 || position > resource_->length() - count) return nullptr;
  return here - at + position;
}

bool ResourceStreamBuffer::writing() const {
  return resource_ != nullptr && resource_->mode_ == FileResource::WRITE;
}

int64_t ResourceStreamBuffer::StreamPosition() const {
  if (resource_ == nullptr) return -1;
  const int64_t position = resource_->Tell();
  if (position < 0) return -1;
  if (writing()) return position + (pptr() - pbase());
  return position - (egptr() - gptr());
}

ResourceStreamBuffer::pos_type ResourceStreamBuffer::SeekTo(
    FileResource::SeekWhence whence, int64_t offset) {
  if (resource_ == nullptr) return pos_type(off_type(-1));
  if (writing() && !FlushPutArea()) return pos_type(off_type(-1));
  if (!resource_->Seek(whence, offset)) return pos_type(off_type(-1));
  // What was buffered belongs to the old position.
  setg(nullptr, nullptr, nullptr);
  if (!writing()) underflow();
  return pos_type(StreamPosition());
}

ResourceStreamBuffer::pos_type ResourceStreamBuffer::seekoff(
    off_type off, std::ios_base::seekdir dir,
    std::ios_base::openmode /*which*/) {
  if (dir == std::ios_base::cur && off == 0) {
    return pos_type(StreamPosition());
  }
  switch (dir) {
    case std::ios_base::beg:
      return SeekTo(FileResource::FROM_START, off);
    case std::ios_base::cur: {
      // Relative to what the stream has consumed, not to the resource,
      // which is ahead by the unread part of the get area.
      const int64_t position = StreamPosition();
      if (position < 0) return pos_type(off_type(-1));
      return SeekTo(FileResource::FROM_START, position + off);
    }
    case std::ios_base::end:
      return SeekTo(FileResource::FROM_END, off);
    default:
      return pos_type(StreamPosition());
  }
}

ResourceStreamBuffer::pos_type ResourceStreamBuffer::seekpos(
    pos_type pos, std::ios_base::openmode /*which*/) {
  return SeekTo(FileResource::FROM_START, off_type(pos));
}

int ResourceStreamBuffer::sync() { return FlushPutArea() ? 0 : -1; }

ResourceStreamBuffer::int_type ResourceStreamBuffer::underflow() {
  if (resource_ == nullptr) return traits_type::eof();
  if (gptr() != nullptr && gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  int64_t wanted = kBlockSize;
  if (resource_->is_memory_mapped()) {
    // A memory resource logs every read that would pass its end; ask for
    // what is left instead, so that a normal end of data stays quiet.
    wanted = std::min<int64_t>(wanted, resource_->length() - resource_->Tell());
  }
  const int64_t n = wanted > 0 ? resource_->read(input_, 1, wanted) : 0;
  if (n <= 0) {
    setg(input_, input_, input_);
    return traits_type::eof();
  }
  setg(input_, input_, input_ + n);
  return traits_type::to_int_type(input_[0]);
}

std::streamsize ResourceStreamBuffer::xsgetn(char* s, std::streamsize n) {
  // A read of nothing (a null buffer may come with it) copies nothing.
  if (n <= 0) return 0;
  // Most reads (an FST's labels, weights and counts) are a few bytes the
  // block holds already; the get area is empty while writing.
  if (n <= egptr() - gptr()) {
    std::memcpy(s, gptr(), static_cast<size_t>(n));
    gbump(static_cast<int>(n));
    return n;
  }
  if (resource_ == nullptr || writing()) return std::streambuf::xsgetn(s, n);
  std::streamsize done = 0;
  if (gptr() != nullptr && gptr() < egptr()) {
    done = std::min<std::streamsize>(n, egptr() - gptr());
    std::memcpy(s, gptr(), static_cast<size_t>(done));
    gbump(static_cast<int>(done));
  }
  if (done == n) return done;
  if (n - done < kBlockSize) return done + std::streambuf::xsgetn(s + done, n - done);
  // Large reads skip the block copy (FST arrays, archives).
  int64_t wanted = n - done;
  if (resource_->is_memory_mapped()) {
    wanted = std::min<int64_t>(wanted, resource_->length() - resource_->Tell());
  }
  const int64_t got = wanted > 0 ? resource_->read(s + done, 1, wanted) : 0;
  return done + static_cast<std::streamsize>(std::max<int64_t>(got, 0));
}

ResourceStreamBuffer::int_type ResourceStreamBuffer::overflow(int_type c) {
  if (resource_ == nullptr) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    // pptr() is at most output_ + kBlockSize - 1, so the byte fits.
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  if (!FlushPutArea()) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pbump(-1);
    return traits_type::eof();
  }
  return traits_type::eq_int_type(c, traits_type::eof())
             ? traits_type::not_eof(c)
             : c;
}

bool ResourceStreamBuffer::FlushPutArea() {
  if (resource_ == nullptr) return false;
  const int64_t pending = pptr() - pbase();
  if (pending > 0 && resource_->write(pbase(), 1, pending) != pending) {
    return false;
  }
  setp(output_, output_ + kBlockSize - 1);
  return true;
}

}  // namespace tts
}  // namespace speech
