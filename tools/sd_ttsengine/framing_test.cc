/*
 * Checks the framing from the receiver's side: audio events are decoded again by a separate
 * decoder and compared with the samples, blocks are read from string streams, and the writer is
 * run against a real pipe. The pipe test changes state shared by the whole process, the SIGPIPE
 * handling and the log level, and puts back only the level.
 */
#include "tools/sd_ttsengine/framing.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace sd_ttsengine {
namespace {

// The receiver's side of the 705 event, written from the protocol's
// definition: the header lines, then the escaped bytes up to the LF.
struct Decoded {
  // The lines before the marker, without their LFs; all three members stay empty when there is no
  // marker.
  std::vector<std::string> header;
  std::string payload;
  std::string rest;
};
Decoded DecodeAudioEvent(const std::string& event) {
  Decoded d;
  // The length is given because the literal holds a NUL, at which the string would otherwise end:
  // nine characters and the NUL make 10.
  const std::string marker("705-AUDIO\0", 10);
  const size_t audio = event.find(marker);
  if (audio == std::string::npos) return d;
  // Relies on each header line, the last included, ending in an LF before the marker.
  for (size_t i = 0; i < audio;) {
    const size_t end = event.find('\n', i);
    d.header.push_back(event.substr(i, end - i));
    i = end + 1;
  }
  bool escape = false;
  size_t i = audio + marker.size();
  // An LF in the samples arrives escaped, so a bare one ends the payload. It is not consumed,
  // which is why `rest` begins with it.
  for (; i < event.size() && event[i] != '\n'; ++i) {
    const unsigned char b = static_cast<unsigned char>(event[i]);
    if (escape) {
      d.payload.push_back(static_cast<char>(b ^ 0x20));
      escape = false;
    } else if (b == 0x7D) {
      escape = true;
    } else {
      d.payload.push_back(static_cast<char>(b));
    }
  }
  d.rest = event.substr(i);
  return d;
}

// The function of this name in framing.cc has internal linkage and cannot be called from here.
bool HostIsBigEndian() {
  const uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

TEST(AppendAudioEventTest, EveryByteValueSurvivesTheEscaping) {
  // Samples whose bytes take every value, LF (0x0A) and 0x7D among them.
  std::vector<int16_t> samples;
  // The low byte is 255 minus the high one, so each value occurs once in each position: 0x0A is
  // the high byte of 0x0AF5 and the low byte of 0xF50A.
  for (int hi = 0; hi < 256; ++hi) samples.push_back(static_cast<int16_t>((hi << 8) | (255 - hi)));
  std::string event;
  AppendAudioEvent(samples.data(), samples.size(), 22050, &event);
  const Decoded d = DecodeAudioEvent(event);
  EXPECT_EQ(d.header, (std::vector<std::string>{"705-bits=16", "705-num_channels=1",
                                                "705-sample_rate=22050", "705-num_samples=256",
                                                HostIsBigEndian() ? "705-big_endian=1"
                                                                  : "705-big_endian=0"}));
  // Must hold before memcmp, which reads this many bytes from both sides.
  ASSERT_EQ(d.payload.size(), samples.size() * 2);
  EXPECT_EQ(std::memcmp(d.payload.data(), samples.data(), d.payload.size()), 0);
  EXPECT_EQ(d.rest, "\n705 AUDIO\n");
}

TEST(AppendAudioEventTest, AppendsToWhatIsThere) {
  // Both bytes are equal, so the expected text is the same in either byte order. Each 0x0A becomes
  // 0x7D 0x2A.
  const int16_t samples[] = {0x0A0A};
  std::string event = "before";
  AppendAudioEvent(samples, 1, 16000, &event);
  EXPECT_EQ(event.compare(0, 6, "before"), 0);
  EXPECT_NE(event.find("\x7D\x2A\x7D\x2A\n705 AUDIO\n"), std::string::npos);
}

TEST(ReadBlockTest, Cases) {
  struct Case {
    const char* what;
    const char* input;
    bool complete;
    std::vector<std::string> lines;
    const char* after;  // the next line read after the block
  };
  const Case cases[] = {
      {"lines up to the dot", "a\nb\n.\nnext\n", true, {"a", "b"}, "next"},
      {"a double dot is a dot", "..\n...\n.\n", true, {".", "..."}, ""},
      {"CR LF line ends", "a\r\n.\r\nnext\r\n", true, {"a"}, "next"},
      {"an empty block", ".\n", true, {}, ""},
      {"the end of the input first", "a\nb", false, {"a", "b"}, ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    // Filled beforehand to show that ReadBlock clears what the vector held, even for an empty
    // block.
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(ReadBlock(in, &lines), c.complete) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
    std::string next;
    // At the end of the input `next` is made empty, which is what an empty `after` expects.
    if (!ReadLine(in, &next)) next.clear();
    EXPECT_EQ(next, c.after) << c.what;
  }
}

TEST(IsUtf8Test, Cases) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC3\xA9t\xC3\xA9", true},           // été
      {"\xE4\xBA\xAC", true},                // 京
      {"\xF0\x9F\x98\x80", true},            // U+1F600
      {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
      {"\xC3", false},                       // cut short
      {"\xC0\xAF", false},                   // overlong /
      {"\xE0\x80\xAF", false},               // overlong, three bytes
      {"\xED\xA0\x80", false},               // a surrogate
      {"\xF4\x90\x80\x80", false},           // past U+10FFFF
      {"\xFF\xFE", false},
      {"\xC3\x28", false},                   // no continuation byte
      {"\x80", false},                       // a lone continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.valid) << c.text;
}

TEST(OutputTest, WritesEverythingThenStopsAtABrokenPipe) {
  // Without this, writing to a pipe with no reader would end the process by signal instead of
  // failing with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Output out(fds[1]);
  out.Write("200 OK\n");
  {
    auto lock = out.Lock();
    out.WriteLocked("701 BEGIN\n");
  }
  char buffer[64] = "";
  // Both writes are already in the pipe, so one read returns them together.
  ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "200 OK\n701 BEGIN\n");
  close(fds[0]);
  // The reader is gone: the write fails once, quietly, and the rest is
  // dropped.
  log_level = 0;
  out.Write("702 END\n");
  // The output is already marked broken, so this returns without calling write().
  out.Write("702 END\n");
  log_level = 3;
  close(fds[1]);
}

}  // namespace
}  // namespace sd_ttsengine
