// WaveOutput: the WAV file (16-bit mono) of a tts_cli run, written as the
// audio comes, so that no run holds its audio in memory and a pipe starts
// playing at the first chunk.
//
// The header goes out with the first samples. A file is written through a
// new private temporary beside it (file::ReplacementFile, removed on a
// signal, see interrupt.h), its header's lengths patched at Finish, then
// renamed into place: a failed or interrupted run leaves the earlier file
// as it was. Standard output ("-") and an existing target that is no
// regular file (a device, a named pipe) are written directly, with the
// lengths 0xFFFFFFFF that streaming WAV readers take for "until the end";
// standard output redirected to a regular file gets its lengths patched at
// Finish (unless it appends, when writing back is impossible).
//
// Every call returns false on failure with error() saying why ("cannot
// write standard output: Broken pipe").
#ifndef TOOLS_TTS_CLI_CLI_WAVE_OUTPUT_H_
#define TOOLS_TTS_CLI_CLI_WAVE_OUTPUT_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "file/file.h"

namespace speech {
namespace tts {

class WaveOutput {
 public:
  // Nothing is opened before the first Add or Finish.
  explicit WaveOutput(const std::string& path);
  // An unfinished file's temporary is removed.
  ~WaveOutput();
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  // Writes `size` bytes of 16-bit little-endian samples at `sample_rate`
  // (a last odd byte is dropped); the first call opens the output and
  // writes the header. A rate that differs from the first is refused.
  bool Add(const char* bytes, size_t size, int sample_rate);
  // From now on Add writes the samples in chunks of `samples` (0: as they
  // come), keeping the rest until the next chunk is full or Flush.
  void SetChunkSamples(size_t samples) { chunk_bytes_ = 2 * samples; }
  // Writes the samples kept.
  bool Flush();
  // Flushes and completes the output: an empty one (at 16000 Hz) when no
  // audio came.
  bool Finish();

  const std::string& error() const { return error_; }
  int64_t num_samples() const { return num_samples_; }
  int sample_rate() const { return sample_rate_ == 0 ? 16000 : sample_rate_; }
  // How the output is named in messages: the path, or "standard output".
  const std::string& name() const { return name_; }

 private:
  bool Open(int sample_rate);
  bool Write(const char* bytes, size_t size);
  bool Fail(const std::string& what);

  const std::string path_;
  const std::string name_;
  int fd_ = -1;
  bool opened_ = false;
  // Whether the header's lengths are written back at Finish, at the
  // offset where the header starts.
  bool patch_header_ = false;
  off_t header_offset_ = 0;
  file::ReplacementFile replacement_;
  int sample_rate_ = 0;
  int64_t num_samples_ = 0;
  size_t chunk_bytes_ = 0;
  std::string pending_;
  std::string error_;
};

// The WAV header (the layout of speech::sonel::WaveIO) of `num_samples`
// samples at `sample_rate`; a negative count, or one whose length the
// header cannot hold, gives the streaming lengths 0xFFFFFFFF.
std::string WaveHeader(int sample_rate, int64_t num_samples);

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_CLI_WAVE_OUTPUT_H_
