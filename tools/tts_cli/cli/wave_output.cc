/*
 * Streams 16-bit samples into a WAV file whose final length is unknown until the end. The first
 * Add, or Finish when no audio came, runs Open, which picks the target and sends a header with
 * streaming lengths. Samples then go through Write, straight away or gathered in pending_ into
 * chunks. Finish flushes, rewrites the header where the target allows it, closes, and only then
 * renames the temporary. The first failure fills error_, and from then on Add, Flush and Finish
 * refuse to work.
 */
#include "tools/tts_cli/cli/wave_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"
#include "tools/tts_cli/cli/interrupt.h"

namespace speech {
namespace tts {
namespace {

constexpr size_t kHeaderBytes = 44;
// The lengths of a header whose data goes on to the end of the stream.
constexpr uint32_t kStreamingLength = 0xFFFFFFFF;

// Stores the value least significant byte first, over four bytes the header must already have: 56
// becomes 38 00 00 00 in hex.
void PutLength(uint32_t value, size_t at, std::string* header) {
  for (int k = 0; k < 4; ++k) (*header)[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

}  // namespace

std::string WaveHeader(int sample_rate, int64_t num_samples) {
  std::string header;
  StringFileResource file(&header, "WAV header");
  sonel::WaveIO wave_io(sonel::kWaveCodingLinear16);
  wave_io.WriteHeader(sample_rate, 0, &file);
  const int64_t data_bytes = 2 * num_samples;
  // The length at offset 4 counts everything after itself, 44 - 8 = 36 header bytes plus the data.
  // Ten samples give 20 data bytes and 56 there.
  const bool fits = num_samples >= 0 && data_bytes + 36 <= int64_t{kStreamingLength};
  PutLength(fits ? static_cast<uint32_t>(data_bytes + 36) : kStreamingLength, 4, &header);
  PutLength(fits ? static_cast<uint32_t>(data_bytes) : kStreamingLength, kHeaderBytes - 4,
            &header);
  return header;
}

WaveOutput::WaveOutput(const std::string& path)
    : path_(path), name_(path == "-" ? "standard output" : path) {}

WaveOutput::~WaveOutput() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) close(fd_);
  if (!replacement_.temporary().empty()) {
    SignalsHeld held;
    replacement_.Commit(false);
    RemoveOnInterrupt("");
  }
}

// Appends the text of the current errno, so callers set or clear errno first; a stale value would
// give a false reason.
bool WaveOutput::Fail(const std::string& what) {
  error_ = "cannot " + what + " " + name_;
  if (errno != 0) error_ += std::string(": ") + std::strerror(errno);
  return false;
}

bool WaveOutput::Open(int sample_rate) {
  opened_ = true;
  sample_rate_ = sample_rate;
  errno = 0;
  struct stat target;
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    // Redirected to a regular file that does not append: the header can be
    // written back where it starts.
    const int flags = fcntl(fd_, F_GETFL);
    // The header may start past 0 if something was written to the descriptor earlier. A pipe
    // cannot seek and gives -1, which rules out patching.
    header_offset_ = lseek(fd_, 0, SEEK_CUR);
    patch_header_ = fstat(fd_, &target) == 0 && S_ISREG(target.st_mode) && flags >= 0 &&
                    (flags & O_APPEND) == 0 && header_offset_ >= 0;
  } else if (stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    if (S_ISDIR(target.st_mode)) {
      errno = EISDIR;
      return Fail("write");
    }
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail("open");
  } else {
    {
      // RemoveOnInterrupt holds the signals too, but restores the mask it found, so they stay
      // blocked until this block ends.
      SignalsHeld held;
      if (!replacement_.Open(path_)) return Fail("write");
      RemoveOnInterrupt(replacement_.temporary());
    }
    fd_ = open(replacement_.temporary().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return Fail("write");
    patch_header_ = true;
  }
  const std::string header = WaveHeader(sample_rate, -1);
  return Write(header.data(), header.size());
}

bool WaveOutput::Write(const char* bytes, size_t size) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped. With size
  // 0 nothing is written, which lets Flush succeed before anything is opened.
  while (size > 0) {
    const ssize_t written = write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return Fail("write");
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WaveOutput::Add(const char* bytes, size_t size, int sample_rate) {
  if (!error_.empty()) return false;
  if (opened_ && sample_rate != sample_rate_) {
    error_ = "cannot write " + name_ + ": the sample rate changed from " +
             std::to_string(sample_rate_) + " to " + std::to_string(sample_rate) +
             " Hz, which one WAV file cannot hold";
    return false;
  }
  if (!opened_ && !Open(sample_rate)) return false;
  size -= size % 2;
  num_samples_ += static_cast<int64_t>(size / 2);
  if (chunk_bytes_ == 0) return Write(bytes, size);
  pending_.append(bytes, size);
  size_t at = 0;
  // With 200-byte chunks, three Adds of 80 bytes make 240: one chunk goes out and 40 bytes stay.
  for (; pending_.size() - at >= chunk_bytes_; at += chunk_bytes_) {
    if (!Write(pending_.data() + at, chunk_bytes_)) return false;
  }
  pending_.erase(0, at);
  return true;
}

bool WaveOutput::Flush() {
  if (!error_.empty()) return false;
  const bool written = Write(pending_.data(), pending_.size());
  pending_.clear();
  return written;
}

bool WaveOutput::Finish() {
  if (!error_.empty()) return false;
  if (!opened_ && !Open(16000)) return false;
  if (!Flush()) return false;
  errno = 0;
  if (patch_header_) {
    const std::string header = WaveHeader(sample_rate_, num_samples_);
    // pwrite leaves the file offset alone, so later output to a shared descriptor still lands
    // after the samples.
    if (pwrite(fd_, header.data(), header.size(), header_offset_) !=
        static_cast<ssize_t>(header.size())) {
      return Fail("write");
    }
  }
  if (fd_ == STDOUT_FILENO) return true;
  const int fd = fd_;
  // Cleared before close, so the destructor does not close the descriptor again, even when close
  // fails.
  fd_ = -1;
  // A full disk may show only when the file is closed.
  if (close(fd) != 0) return Fail("write");
  if (replacement_.temporary().empty()) return true;
  SignalsHeld held;
  const bool renamed = replacement_.Commit(true);
  RemoveOnInterrupt("");
  if (!renamed) return Fail("replace");
  return true;
}

}  // namespace tts
}  // namespace speech
