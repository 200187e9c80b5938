// The output-module protocol of speech-dispatcher on the module's side: the
// log lines (standard error), the locked writer every reply and event goes
// through, the reading of command lines and data blocks, and the encoding
// of audio in 705 events.
#ifndef TOOLS_SD_TTSENGINE_FRAMING_H_
#define TOOLS_SD_TTSENGINE_FRAMING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

namespace sd_ttsengine {

// What goes to standard error: speech-dispatcher's levels, 1 (errors) to 5
// (everything); LOGLEVEL sets it.
extern std::atomic<int> log_level;

// Writes "sd_ttsengine: " and the formatted line to standard error when
// `level` is at most log_level.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Every line either thread writes goes out under one lock, so that a
// command's reply is never split by an event.
//
// The writes wait for a slow reader, but not past a deadline once the module
// is ending (Abandon): a speaker blocked on a reader that stopped reading
// then lets go, and QUIT is answered in time.
class Output {
 public:
  // Writes to `fd`, which it makes non-blocking until it is destroyed (and
  // does not close).
  explicit Output(int fd);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
  // Writes all of `data` (the caller holds the lock). A reader that went
  // away (EPIPE) marks the output broken; nothing more is written then.
  void WriteLocked(const std::string& data) { WriteLocked(data.data(), data.size()); }
  void WriteLocked(const char* data, size_t size);
  // Takes the lock and writes.
  void Write(const std::string& data);
  // From now on a write waits at most `milliseconds` from this call for the
  // reader; what cannot go out by then is dropped (and so is every later
  // write). Any thread, without the lock.
  void Abandon(int milliseconds);

 private:
  const int fd_;
  const int flags_;  // the descriptor's own, restored at the end
  std::mutex mutex_;
  bool broken_ = false;
  // Steady-clock milliseconds after which writes give up; 0 for none.
  std::atomic<int64_t> deadline_ms_{0};
};

// Reads one line of `in` without its LF (and a CR before it); false at the
// end of the input.
bool ReadLine(std::istream& in, std::string* line);

// Reads the lines of a data block up to its "." line (a ".." line is a line
// "."); false at the end of the input.
bool ReadBlock(std::istream& in, std::vector<std::string>* lines);

// Appends the 705 event for `count` samples to `out`: the encoding lines,
// then "705-AUDIO", a NUL byte and the samples' bytes in the host's order,
// each LF and 0x7D byte escaped HDLC-style (0x7D, then the byte with its
// bit 5 inverted), then the closing "705 AUDIO" line.
void AppendAudioEvent(const int16_t* samples, size_t count, int sample_rate, std::string* out);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(const std::string& text);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_FRAMING_H_
