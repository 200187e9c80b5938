/*
 * Carries the module's traffic: replies and events go out through a mutex-guarded writer on a
 * non-blocking descriptor, and commands and data blocks come in line by line from a stream. A
 * write loops until all its bytes are out, the descriptor fails or a deadline passes; after either
 * of the last two the writer stays broken and drops what follows. Audio events are only built into
 * a string here, which the caller then has to write.
 */
#include "tools/sd_ttsengine/framing.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sd_ttsengine {

std::atomic<int> log_level{3};

void Log(int level, const char* format, ...) {
  if (level > log_level.load()) return;
  va_list args;
  va_start(args, format);
  std::fputs("sd_ttsengine: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

namespace {

// A steady clock, so a change of the system time does not move a deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// When the flags cannot be read, flags_ is negative and both constructor and destructor leave the
// descriptor alone.
Output::Output(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
}

Output::~Output() {
  if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
}

void Output::WriteLocked(const char* data, size_t size) {
  while (size > 0 && !broken_) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The reader is behind: wait for room, in slices, so that a deadline
      // set meanwhile is seen.
      const int64_t deadline = deadline_ms_.load();
      int wait_ms = 50;
      if (deadline != 0) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
          broken_ = true;
          return;
        }
        wait_ms = static_cast<int>(std::min<int64_t>(left, wait_ms));
      }
      struct pollfd p = {fd_, POLLOUT, 0};
      // The result is not needed: after room, a timeout or a signal, the next write() decides what
      // happens.
      poll(&p, 1, wait_ms);
      continue;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      Log(1, "standard output: %s; nothing more is written", std::strerror(errno));
      broken_ = true;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// At least 1 ms, so the deadline is never already past when set. The store is atomic, and a writer
// that is waiting sees it after its current slice of at most 50 ms.
void Output::Abandon(int milliseconds) { deadline_ms_ = NowMs() + std::max(1, milliseconds); }

void Output::Write(const std::string& data) {
  auto lock = Lock();
  WriteLocked(data);
}

bool ReadLine(std::istream& in, std::string* line) {
  // A last line without an LF is still returned; the call after it gives false.
  if (!std::getline(in, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool ReadBlock(std::istream& in, std::vector<std::string>* lines) {
  lines->clear();
  std::string line;
  while (ReadLine(in, &line)) {
    if (line == ".") return true;
    if (line == "..") line = ".";
    lines->push_back(line);
  }
  // The lines read before the input ended stay in `lines`.
  return false;
}

namespace {

bool HostIsBigEndian() {
  const uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

}  // namespace

void AppendAudioEvent(const int16_t* samples, size_t count, int sample_rate, std::string* out) {
  char header[200];
  std::snprintf(header, sizeof header,
                "705-bits=16\n705-num_channels=1\n705-sample_rate=%d\n705-num_samples=%zu\n"
                "705-big_endian=%d\n705-AUDIO",
                sample_rate, count, HostIsBigEndian() ? 1 : 0);
  out->append(header);
  // Added by itself because append() of a C string stops at the NUL.
  out->push_back('\0');
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(samples);
  for (size_t i = 0; i < count * sizeof(int16_t); ++i) {
    unsigned char b = bytes[i];
    // LF becomes 0x7D 0x2A and 0x7D becomes 0x7D 0x5D, so the first bare LF after the NUL marks
    // the end of the samples.
    if (b == '\n' || b == 0x7D) {
      out->push_back(static_cast<char>(0x7D));
      out->push_back(static_cast<char>(b ^ 0x20));
    } else {
      out->push_back(static_cast<char>(b));
    }
  }
  out->append("\n705 AUDIO\n");
}

bool IsUtf8(const std::string& text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; two-byte
    // forms thus need no range check below.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // The shortest-form check needs the decoded value: E0 80 AF gives 0x2F, below 0x800, and is
    // refused.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

}  // namespace sd_ttsengine
