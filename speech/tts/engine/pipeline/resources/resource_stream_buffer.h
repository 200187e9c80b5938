// ResourceStreamBuffer: a std::streambuf over a FileResource, so that readers
// and writers written against std::istream / std::ostream (FST and archive
// I/O) go through any file resource:
//
//   ResourceStreamBuffer buffer(resource);
//   std::istream in(&buffer);
//   std::unique_ptr<fst::StdVectorFst> fst(fst::StdVectorFst::Read(in, opts));
//
// Reads and writes in blocks of 512 bytes; a read of a block or more takes
// what is buffered, then the rest straight from the resource. The stream positions it reports
// (tellg, tellp) and seeks to are those of the next byte the stream reads or
// writes, whatever is buffered. A failed seek answers -1, so the stream
// fails. The resource is not owned; the buffer must not outlive it. When the
// resource is open for writing, the destructor writes out what is pending
// and flushes the resource.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_RESOURCE_STREAM_BUFFER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_RESOURCE_STREAM_BUFFER_H_

#include <cstdint>
#include <streambuf>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class ResourceStreamBuffer : public std::streambuf {
 public:
  static constexpr int kBlockSize = 512;

  explicit ResourceStreamBuffer(FileResource* resource);
  ~ResourceStreamBuffer() override;
  ResourceStreamBuffer(const ResourceStreamBuffer&) = delete;
  ResourceStreamBuffer& operator=(const ResourceStreamBuffer&) = delete;

  // The `count` bytes from stream position `position` on, in place, when
  // the resource holds its data in memory and they lie inside it; null
  // otherwise (read them through the stream then). The stream does not move.
  const char* InPlace(int64_t position, int64_t count);

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  int sync() override;
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  bool writing() const;
  // The position of the next byte the stream reads or writes; -1 when the
  // resource cannot tell its own.
  int64_t StreamPosition() const;
  // Moves the resource and refills the get area; -1 when the seek failed.
  pos_type SeekTo(FileResource::SeekWhence whence, int64_t offset);
  // Writes out the pending put area; false (bytes kept) on a short write.
  bool FlushPutArea();

  FileResource* resource_;
  char input_[kBlockSize];
  char output_[kBlockSize];
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_RESOURCE_STREAM_BUFFER_H_
