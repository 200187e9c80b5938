// FileResource: the one random-access data file through which every loader
// reads its data and every saver writes it (voice and model files, lexicons,
// tries, parameter files, protobuf data files, FST archives).
//
// Implementations: SimpleFileResource (stdio, the only writable one),
// MmapFileResource (read-only mapping), MemoryFileResourceImpl (a whole file
// in memory), AndroidAssetFileResource and AndroidAssetMemoryFileResource.
// A loader never knows which one it has. When is_memory_mapped() is true it
// may use the data in place:
//
//   const char* data = resource->BufferPtr();   // the current position
//   ... use n bytes at data ...
//   if (!resource->Seek(FileResource::FROM_CURRENT, n)) return false;
//
// No operation throws; failures come back as false, -1, 0 items or null, and
// the implementation logs why at ERROR. A short read is not an error of the
// interface: callers compare the item count with what they asked for.
//
// Ownership: whoever creates a resource owns it and deletes it through the
// virtual destructor. A resource over memory it does not own (an asset's
// buffer, a clone of a memory resource) must not outlive that memory's owner.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_H_

#include <cstdint>
#include <string>
#include <type_traits>

namespace speech {
namespace tts {

class ResourceStreamBuffer;

class FileResource {
 public:
  enum Mode : int32_t {
    READ = 0,   // open for reading
    WRITE = 1,  // create or truncate for writing (plain files only)
  };
  // Base of a Seek offset; the numbers are the C library's whence values.
  enum SeekWhence : int32_t {
    FROM_START = 0,
    FROM_CURRENT = 1,
    FROM_END = 2,
  };
  // Access-pattern hint handed to Get. No implementation acts on it.
  enum Hint : int32_t {
    DEFAULT_HINT = 0,
  };

  FileResource() = default;
  FileResource(const FileResource&) = delete;
  FileResource& operator=(const FileResource&) = delete;
  // Closes the file, unmaps or frees what the resource owns.
  virtual ~FileResource() = default;

  // A new, independent resource over the same data, at position 0, open for
  // reading; owned by the caller. Null (after an ERROR line) on failure.
  virtual FileResource* Clone() const = 0;
  // The path the resource was opened with; empty until opened.
  virtual std::string filename() const { return filename_; }
  // Total size in bytes; 0 when nothing is open.
  virtual int64_t length() = 0;
  // Opens `path`; on success the position is 0.
  virtual bool Get(const std::string& path, Mode mode, Hint hint) = 0;
  // Moves the position to base + offset; false (position unchanged) when the
  // target is outside the data or the whence is unknown.
  virtual bool Seek(SeekWhence whence, int64_t offset) = 0;
  // The position in bytes from the start; -1 when it cannot be told.
  virtual int64_t Tell() const = 0;
  // Memory-backed resources: the address of the byte at the current
  // position (not the start of the data). Null for the others.
  virtual const char* BufferPtr() const = 0;
  // True when the whole content is addressable in memory.
  virtual bool is_memory_mapped() const = 0;
  // True when the position has reached the end, or nothing is open.
  virtual bool eof() const = 0;
  // Pushes buffered output to the file.
  virtual bool flush() = 0;
  // Back to position 0.
  virtual void rewind() = 0;
  // Reads up to `count` items of `size` bytes; returns the whole items read,
  // 0 when `size` or `count` is 0, -1 on a failure the resource can tell.
  virtual int64_t read(void* data, int64_t size, int64_t count) = 0;
  // The next byte as 0 to 255, or -1 at the end.
  virtual int get_char() = 0;
  // Steps back one byte so that it is read again; `c`, or -1 on failure.
  virtual int un_get_char(int c) = 0;
  // Reads one line: at most size - 1 bytes, stopping after a newline (kept),
  // always zero-terminated. Returns `buffer`, or null when the end came
  // before any byte (or `size` is below 1). A size of 1 yields "".
  virtual char* gets(char* buffer, int size) = 0;
  // The raw write, without the checks of write(); items written (0 for
  // resources that cannot write).
  virtual int64_t WriteImp(const void* data, int64_t size, int64_t count) = 0;

  // The checked write: 0 items, with an ERROR line, on a resource not open
  // for writing, on a memory resource or for null data; 0 without a line
  // when `size` or `count` is 0.
  int64_t write(const void* data, int64_t size, int64_t count);

  // Reads `count` items of T and, when `swap_bytes` is set, reverses the
  // bytes of each item actually read (for files whose byte order differs
  // from the host's). Returns what read() returned.
  template <typename T>
  int64_t SafeRead(T* data, int64_t count, bool swap_bytes);

  // Unchecked character and formatted output, straight to WriteImp.
  // fputc: `c`, or -1 when its low byte was not written.
  int fputc(int c);
  // fputs: 1 when every byte of `text` (without terminator) was written.
  int fputs(const char* text);
  // fprintf: printf rules; returns the bytes written (-1 on a bad format).
  int64_t fprintf(const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  // Reads the file from byte 0 (whatever the position) into `out`, at most
  // `max_bytes` (negative: no limit). Returns the size of `out`, or -1 when
  // `out` is null or a read failed.
  int64_t ReadToString(std::string* out, int64_t max_bytes);

 protected:
  // The line reader of gets() over get_char(), for resources without a
  // native one.
  char* GetsByChar(char* buffer, int size);
  // False (after an ERROR line) for a negative size or count, or when
  // size × count does not fit; the size and count of a read or write come
  // from data files, so they are checked before any multiplication.
  bool CheckItemRequest(int64_t size, int64_t count) const;

  std::string filename_;
  Mode mode_ = READ;

 private:
  // Writes through a resource only when it was opened for writing.
  friend class ResourceStreamBuffer;
};

// Length-prefixed strings: a signed 32-bit length n in host byte order, then
// n bytes, no terminator.
bool WriteString(const std::string& text, FileResource* resource);
// False when the input ends early, or the length is negative or larger than
// what remains of the resource (a corrupt length never allocates).
bool ReadString(FileResource* resource, std::string* text);

// Checks `file`, opened from `path`, against the digest a tool wrote beside
// it ("<path>.sum", base/packed/checksum.h), keeping the position. True when
// there is no such digest (the file is taken as it is) or it matches; false
// after an ERROR line when it does not match, cannot be read, or the file
// cannot be read.
bool VerifySidecar(FileResource* file, const std::string& path);

namespace internal {

// Reverses the bytes of each of `count` items of `item_size` bytes.
void SwapItemBytes(void* data, int64_t item_size, int64_t count);

// The C library's whence (SEEK_SET, SEEK_CUR, SEEK_END) for `whence`; -1 for
// an unknown one.
int StdioWhence(FileResource::SeekWhence whence);

// Whether `offset` is unchanged as an off_t (32 bits on a 32-bit target):
// a seek by one that is not must be refused, not truncated into another.
bool FitsOffT(int64_t offset);

}  // namespace internal

template <typename T>
int64_t FileResource::SafeRead(T* data, int64_t count, bool swap_bytes) {
  static_assert(std::is_arithmetic<T>::value, "SafeRead reads numbers");
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 ||
                    sizeof(T) == 8,
                "SafeRead items are 1, 2, 4 or 8 bytes");
  const int64_t n = read(data, sizeof(T), count);
  if (swap_bytes && n > 0 && sizeof(T) > 1) {
    internal::SwapItemBytes(data, sizeof(T), n);
  }
  return n;
}

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_H_
