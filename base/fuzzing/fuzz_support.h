// Helpers of the libFuzzer harnesses (*_fuzzer.cc, built with ENGINE_FUZZ):
// the input as a file that loaders open by path, the harness's fixed data
// files, and silent logs.
#ifndef BASE_FUZZING_FUZZ_SUPPORT_H_
#define BASE_FUZZING_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace fuzzing {

// The input bytes as an anonymous in-memory file, open for as long as the
// object lives, at path() ("/proc/self/fd/<n>"), for loaders that open
// files by name or map them. The process stops (the harness is broken)
// when no such file can be made.
class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The path of a fixed data file of the harnesses, `name` under the "data"
// directory beside the harness's executable (engine_fuzzer DATA copies them
// there).
std::string DataPath(const std::string& name);

// Calls load(resource) with the input opened as each kind of file a loader
// meets: a plain stdio file, then a memory-mapped one.
void ForEachResource(const uint8_t* data, size_t size,
                     const std::function<void(speech::tts::FileResource*)>& load);

// Lets the input damage a block that a harness made valid around it (a
// trie image with its checksum), so that the block's reader meets damage
// too: the input's first byte is taken from it; when odd, the next one
// is taken as well and picks the byte of `block` (its position scaled to
// the block's size) that is XORed with the first. Inputs of an even first
// byte leave the block as it is.
void TakeDamage(const uint8_t** data, size_t* size, std::string* block);

// Drops every log line of the engine (Android log and engine-core logger):
// a harness reports only crashes and sanitizer findings, and logging every
// refused input would slow it down. For LLVMFuzzerInitialize.
void SilenceLogs();

}  // namespace fuzzing

#endif  // BASE_FUZZING_FUZZ_SUPPORT_H_
