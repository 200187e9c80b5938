/*
 * Turns raw fuzz input into forms that engine loaders accept. ForEachResource stores the bytes in
 * an InputFile and hands the same content to a callback through a plain and a mapped resource.
 * TakeDamage instead consumes bytes from the front of the input to alter a block in place, leaving
 * the rest for the caller.
 */
#include "base/fuzzing/fuzz_support.h"

#include <android/host_log_sink.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace fuzzing {

InputFile::InputFile(const uint8_t* data, size_t size) {
  fd_ = memfd_create("fuzz_input", MFD_CLOEXEC);
  size_t written = 0;
  while (fd_ >= 0 && written < size) {
    const ssize_t n = write(fd_, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (fd_ < 0 || written != size) {
    std::perror("fuzz input file");
    std::abort();
  }
  // The path leads through the open descriptor, so it works only while this object lives.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() { close(fd_); }

std::string DataPath(const std::string& name) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return name;
  std::string dir(exe, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));
  // Looks beside the executable, so the result does not depend on the working directory.
  return dir + "/data/" + name;
}

void ForEachResource(const uint8_t* data, size_t size,
                     const std::function<void(speech::tts::FileResource*)>& load) {
  using speech::tts::FileResource;
  // Declared before the resources, so it is destroyed after them. The callback must not keep the
  // pointer it receives.
  InputFile input(data, size);
  std::unique_ptr<FileResource> plain(
      speech::tts::SimpleFileResource::Open(input.path(), FileResource::READ));
  if (plain != nullptr) load(plain.get());
  // An empty file cannot be mapped.
  std::unique_ptr<FileResource> mapped(
      speech::tts::MmapFileResource::Open(input.path(), FileResource::READ));
  if (mapped != nullptr) load(mapped.get());
}

// An even first byte is consumed and changes nothing. With bytes 3 and 128 and a block of 512,
// position 128 * 512 / 256 = 256 is XORed with 3. The mask is odd there, so the byte does change;
// the last check covers an empty block.
void TakeDamage(const uint8_t** data, size_t* size, std::string* block) {
  if (*size == 0) return;
  const uint8_t mask = (*data)[0];
  ++*data;
  --*size;
  if ((mask & 1) == 0 || *size == 0) return;
  const size_t at = static_cast<size_t>((*data)[0]) * block->size() / 256;
  ++*data;
  --*size;
  if (at < block->size()) (*block)[at] = static_cast<char>((*block)[at] ^ mask);
}

void SilenceLogs() {
  android_host::SetLogSink([](const android_host::LogLine&) {});
  speech::sonel::Logger::SetCallback([](speech::sonel::LogLevel, const char*, const char*) {});
}

}  // namespace fuzzing
