// The streaming WAV output: the header against the RIFF layout written out
// by hand, a file written through a temporary with its lengths patched at
// the end and an earlier file kept when the run does not finish, standard
// output streamed with the lengths 0xFFFFFFFF (patched when it is a regular
// file), chunks of a set size, a closed pipe and a full disk reported, a
// rate change refused.
#include "tools/tts_cli/cli/wave_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"

namespace speech {
namespace tts {
namespace {

std::string Le32(uint32_t v) {
  std::string bytes;
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
  return bytes;
}
std::string Le16(uint16_t v) { return Le32(v).substr(0, 2); }

// The canonical 44-byte header of 16-bit mono PCM, field by field.
std::string ExpectedHeader(uint32_t rate, uint32_t data_bytes, uint32_t riff_bytes) {
  return "RIFF" + Le32(riff_bytes) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(1) + Le32(rate) +
         Le32(2 * rate) + Le16(2) + Le16(16) + "data" + Le32(data_bytes);
}

// `count` samples 0, 1, ... as 16-bit little-endian bytes.
std::string Samples(int count, int first = 0) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += Le16(static_cast<uint16_t>(first + i));
  return bytes;
}

TEST(WaveOutputTest, HeaderHasTheRiffLayout) {
  EXPECT_EQ(WaveHeader(32000, 10), ExpectedHeader(32000, 20, 56));
  EXPECT_EQ(WaveHeader(16000, 0), ExpectedHeader(16000, 0, 36));
  // Streaming, and a length no header can hold: "until the end".
  EXPECT_EQ(WaveHeader(48000, -1), ExpectedHeader(48000, 0xFFFFFFFF, 0xFFFFFFFF));
  EXPECT_EQ(WaveHeader(48000, int64_t{1} << 31), ExpectedHeader(48000, 0xFFFFFFFF, 0xFFFFFFFF));
}

TEST(WaveOutputTest, FileIsWrittenThroughATemporaryAndPatched) {
  file::ScratchDir dir;
  const std::string path = dir.Write("out.wav", "earlier");
  {
    WaveOutput wave(path);
    ASSERT_TRUE(wave.Add(Samples(3).data(), 6, 22050));
    ASSERT_TRUE(wave.Add(Samples(2, 3).data(), 5, 22050));  // the odd byte is dropped
    // Until Finish the earlier file stays; the new one is a temporary.
    EXPECT_EQ(file::ReadFile(path), "earlier");
    EXPECT_EQ(dir.Names().size(), 2u);
    ASSERT_TRUE(wave.Finish()) << wave.error();
    EXPECT_EQ(wave.num_samples(), 5);
  }
  EXPECT_EQ(file::ReadFile(path), ExpectedHeader(22050, 10, 46) + Samples(5));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
}

TEST(WaveOutputTest, UnfinishedFileLeavesTheEarlierOne) {
  file::ScratchDir dir;
  const std::string path = dir.Write("out.wav", "earlier");
  {
    WaveOutput wave(path);
    ASSERT_TRUE(wave.Add(Samples(3).data(), 6, 16000));
  }
  EXPECT_EQ(file::ReadFile(path), "earlier");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.wav"});
}

TEST(WaveOutputTest, NoAudioGivesAnEmptyFile) {
  file::ScratchDir dir;
  WaveOutput wave(dir.Path("empty.wav"));
  ASSERT_TRUE(wave.Finish());
  EXPECT_EQ(file::ReadFile(dir.Path("empty.wav")), ExpectedHeader(16000, 0, 36));
}

TEST(WaveOutputTest, FailuresAreReported) {
  file::ScratchDir dir;
  {
    WaveOutput wave(dir.Path("missing/out.wav"));
    EXPECT_FALSE(wave.Add(Samples(1).data(), 2, 16000));
    EXPECT_EQ(wave.error(),
              "cannot write " + dir.Path("missing/out.wav") + ": No such file or directory");
  }
  {
    WaveOutput wave("/dev/full");
    EXPECT_FALSE(wave.Add(Samples(1).data(), 2, 16000));
    EXPECT_EQ(wave.error(), "cannot write /dev/full: No space left on device");
  }
  {
    WaveOutput wave(dir.path());
    EXPECT_FALSE(wave.Finish());
    EXPECT_EQ(wave.error(), "cannot write " + dir.path() + ": Is a directory");
  }
  {
    WaveOutput wave(dir.Path("rates.wav"));
    ASSERT_TRUE(wave.Add(Samples(1).data(), 2, 16000));
    EXPECT_FALSE(wave.Add(Samples(1).data(), 2, 32000));
    EXPECT_EQ(wave.error(), "cannot write " + dir.Path("rates.wav") +
                                ": the sample rate changed from 16000 to 32000 Hz, which one WAV "
                                "file cannot hold");
    EXPECT_FALSE(wave.Finish());
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// Standard output replaced by `fd` for the object's lifetime.
class StdoutAs {
 public:
  explicit StdoutAs(int fd) : saved_(dup(STDOUT_FILENO)) { dup2(fd, STDOUT_FILENO); }
  ~StdoutAs() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  const int saved_;
};

TEST(WaveOutputTest, StandardOutputStreams) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    StdoutAs out(ends[1]);
    WaveOutput wave("-");
    EXPECT_EQ(wave.name(), "standard output");
    ASSERT_TRUE(wave.Add(Samples(2).data(), 4, 24000));
    // The header and the first samples are in the pipe before the end.
    char bytes[48];
    ASSERT_EQ(read(ends[0], bytes, sizeof(bytes)), 48);
    EXPECT_EQ(std::string(bytes, 48), ExpectedHeader(24000, 0xFFFFFFFF, 0xFFFFFFFF) + Samples(2));
    ASSERT_TRUE(wave.Finish());
  }
  close(ends[1]);
  char rest;
  EXPECT_EQ(read(ends[0], &rest, 1), 0);
  close(ends[0]);
}

// The bytes waiting in the pipe `fd`.
int Waiting(int fd) {
  int bytes = 0;
  return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Chunks of a set size: small pieces gathered, large ones cut, the rest at
// Flush.
TEST(WaveOutputTest, ChunksOfTheSetSize) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    StdoutAs out(ends[1]);
    WaveOutput wave("-");
    wave.SetChunkSamples(100);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(wave.Add(Samples(40).data(), 80, 16000));
    EXPECT_EQ(Waiting(ends[0]), 44 + 200);  // one chunk out, 20 samples kept
    ASSERT_TRUE(wave.Add(Samples(230).data(), 460, 16000));
    EXPECT_EQ(Waiting(ends[0]), 44 + 200 + 400);
    ASSERT_TRUE(wave.Flush());
    EXPECT_EQ(Waiting(ends[0]), 44 + 700);
    ASSERT_TRUE(wave.Finish());
    EXPECT_EQ(wave.num_samples(), 350);
  }
  close(ends[1]);
  close(ends[0]);
}

TEST(WaveOutputTest, StandardOutputToAFileIsPatched) {
  file::ScratchDir dir;
  const std::string path = dir.Write("redirected.wav", "");
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  {
    StdoutAs out(fd);
    WaveOutput wave("-");
    ASSERT_TRUE(wave.Add(Samples(3).data(), 6, 8000));
    ASSERT_TRUE(wave.Finish());
  }
  close(fd);
  EXPECT_EQ(file::ReadFile(path), ExpectedHeader(8000, 6, 42) + Samples(3));
}

TEST(WaveOutputTest, ClosedPipeIsReported) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // The process would end on SIGPIPE; ignored, the write fails with EPIPE.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  {
    StdoutAs out(ends[1]);
    WaveOutput wave("-");
    EXPECT_FALSE(wave.Add(Samples(2).data(), 4, 16000));
    EXPECT_EQ(wave.error(), "cannot write standard output: Broken pipe");
  }
  sigaction(SIGPIPE, &previous, nullptr);
  close(ends[1]);
}

}  // namespace
}  // namespace tts
}  // namespace speech
