/*
 * Exercises WaveIO through real files in the temporary directory, together with the mu-law
 * functions underneath. The fixture's Save and Load open the path anew with a fresh WaveIO each
 * time, so nothing but the file's bytes carries over from writing to reading. Other tests assemble
 * files by hand with Header, and can so present layouts and damage that the writer does not
 * produce. Failures are checked by return value and by the text of the captured log.
 */
#include "speech/sonel/libs/io/wave_io.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using tts::FileResource;
using tts::SimpleFileResource;

// Each test works on one path, removed afterwards.
class WaveIOTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    path_ = testing::TempDir() + "wave_io_test_" + std::to_string(getpid()) + ".wav";
  }
  void TearDown() override {
    std::remove(path_.c_str());
  }

  void WriteBytes(const std::string& bytes) {
    FILE* f = fopen(path_.c_str(), "wb");
    // A fatal assertion leaves only this helper, not the test that called it, and needs a void
    // function, hence no return value.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  std::string ReadBytes() {
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::READ));
    std::string bytes;
    file->ReadToString(&bytes, -1);
    return bytes;
  }
  bool Save(WaveCodingType coding, const std::vector<short>& samples, int rate = 16000) {
    WaveIO wave_io(coding);
    // The file object is destroyed on return, before a test opens the same path for reading.
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::WRITE));
    return file != nullptr && wave_io.Save(samples, rate, file.get());
  }
  bool Load(WaveCodingType coding, std::vector<short>* samples, int* rate) {
    WaveIO wave_io(coding);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::READ));
    return file != nullptr && wave_io.Load(file.get(), samples, rate);
  }

  std::string path_;
  testing_util::ScopedSonelLog log_;
};

std::vector<short> Ramp(int n) {
  std::vector<short> samples(n);
  // Steps through the 16-bit range with wrap-around: -32768, -24849 and so on. As 7919 is odd, no
  // value repeats within 65536 samples, so a shifted or swapped sample shows up in a comparison.
  for (int i = 0; i < n; ++i) samples[i] = static_cast<short>((i * 7919) % 65536 - 32768);
  return samples;
}

// A canonical 44-byte header, with the fields a case may spoil.
std::string Header(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t data_bytes,
                   const std::string& first_chunk = "fmt ", uint32_t fmt_size = 16) {
  std::string h = "RIFF";
  // Copies the integer's bytes as they lie in memory, which gives WAV's byte order on a
  // little-endian machine.
  auto put32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  put32(36 + data_bytes);
  h += "WAVE" + first_chunk;
  put32(fmt_size);
  put16(tag);
  put16(channels);
  put32(16000);
  put32(16000 * bits / 8);
  put16(bits / 8);
  put16(bits);
  // Only sizes above 16 change the layout. With 14 the chunk still has all its 16 bytes and merely
  // declares too few.
  if (fmt_size > 16) h.append(fmt_size - 16, '\0');
  h += "data";
  put32(data_bytes);
  return h;
}

TEST_F(WaveIOTest, LinearRoundTripsAtOddLengths) {
  // Length 0 takes the early return in Load, and 1001 samples make a file of 2046 bytes.
  for (int n : {0, 1, 7, 1001}) {
    const std::vector<short> samples = Ramp(n);
    ASSERT_TRUE(Save(kWaveCodingLinear16, samples, 22050)) << n;
    EXPECT_EQ(ReadBytes().size(), 44u + 2 * n);
    std::vector<short> loaded;
    int rate = 0;
    ASSERT_TRUE(Load(kWaveCodingLinear16, &loaded, &rate)) << n << log_.Text();
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(loaded, samples) << n;
  }
}

TEST_F(WaveIOTest, EmptySaveWritesJustTheHeader) {
  ASSERT_TRUE(Save(kWaveCodingLinear16, {}));
  // A byte-for-byte match also ties the Header helper to the real writer, which the hand-made
  // files below rely on.
  EXPECT_EQ(ReadBytes(), Header(1, 1, 16, 0));
}

TEST_F(WaveIOTest, MulawFilesAreStandardAndRoundTripOnThe16BitScale) {
  for (int n : {1, 7, 1001}) {
    std::vector<short> samples(n);
    // One period is about 628 samples, so the longest case covers both signs and levels from
    // silence to nearly 30000.
    for (int i = 0; i < n; ++i) samples[i] = static_cast<short>(30000 * std::sin(0.01 * i));
    ASSERT_TRUE(Save(kWaveCodingUlaw8, samples));
    // The data length equals n, one byte per sample.
    EXPECT_EQ(ReadBytes().substr(0, 44), Header(7, 1, 8, n));
    std::vector<short> loaded;
    int rate = 0;
    ASSERT_TRUE(Load(kWaveCodingUlaw8, &loaded, &rate)) << log_.Text();
    ASSERT_EQ(loaded.size(), samples.size());
    // The permitted error is 16 at silence and 16 + 1875 = 1891 at a level of 30000.
    for (int i = 0; i < n; ++i) {
      // Mu-law keeps about 4 bits of mantissa: the error grows with the level.
      EXPECT_LE(std::abs(loaded[i] - samples[i]), 16 + std::abs(samples[i]) / 16) << i;
    }
  }
}

TEST_F(WaveIOTest, ReadsOlderMulawFilesBehindA16BitHeader) {
  // n mu-law bytes behind a header that declares 2n bytes of 16-bit PCM, on
  // the 14-bit scale of stored voices.
  const std::vector<unsigned char> codes = {0xFF, 0x80, 0x00, 0x7E};
  // The header declares 8 bytes while only 4 follow, which the reader must accept for this form
  // alone.
  std::string bytes = Header(1, 1, 16, 2 * codes.size());
  bytes.append(codes.begin(), codes.end());
  WriteBytes(bytes);
  std::vector<short> loaded;
  int rate = 0;
  ASSERT_TRUE(Load(kWaveCodingUlaw8, &loaded, &rate)) << log_.Text();
  // The expected values tell the scales apart: 0x80 gives 8031 here but would give 32124 on the
  // 16-bit scale.
  EXPECT_EQ(loaded, (std::vector<short>{0, 8031, -8031, UlawCodec::UlawToInt16(0x7E)}));
}

TEST(UlawCodecTest, CodesOnThe14BitScale) {
  struct Case {
    short sample;
    unsigned char code;
  };
  // The last two samples share a code because magnitudes are clipped at 8159. Zero and -1 differ
  // in sign and in step.
  for (const Case& c : std::vector<Case>{{0, 0xFF}, {-1, 0x7E}, {8159, 0x80}, {32767, 0x80}}) {
    EXPECT_EQ(UlawCodec::Int16ToUlaw(c.sample), c.code) << c.sample;
  }
  struct Decode {
    unsigned char code;
    short sample;
  };
  for (const Decode& d : std::vector<Decode>{{0xFF, 0}, {0x80, 8031}, {0x00, -8031}}) {
    EXPECT_EQ(UlawCodec::UlawToInt16(d.code), d.sample) << int(d.code);
  }
  const short table[] = {10, 20, 30};
  // An equal entry counts as found, so 20 gives index 1, and a value above the whole table gives
  // its size, 3.
  EXPECT_EQ(UlawCodec::SegmentSearch(5, table, 3), 0);
  EXPECT_EQ(UlawCodec::SegmentSearch(20, table, 3), 1);
  EXPECT_EQ(UlawCodec::SegmentSearch(31, table, 3), 3);
}

TEST_F(WaveIOTest, OtherToolsReadTheFilesWeWrite) {
  // A non-zero status means the tool was not found. The test is then skipped, since the rest of
  // the suite does not depend on it.
  if (system("command -v sox > /dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  struct Case {
    WaveCodingType coding;
    const char* encoding;
  };
  for (const Case& c : std::vector<Case>{{kWaveCodingLinear16, "Signed Integer PCM"},
                                        {kWaveCodingUlaw8, "u-law"}}) {
    ASSERT_TRUE(Save(c.coding, Ramp(1234)));
    // The quotes protect a path with spaces, and error output is merged in so that a failure
    // message appears in info.
    const std::string command = "sox --i '" + path_ + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string info;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) info += buffer;
    pclose(pipe);
    EXPECT_NE(info.find("Sample Rate    : 16000"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
    // The count must be the same for both codings although the linear file holds twice as many
    // data bytes.
    EXPECT_NE(info.find("1234 samples"), std::string::npos) << info;
    EXPECT_NE(info.find(c.encoding), std::string::npos) << info;
  }
}

TEST_F(WaveIOTest, BadHeadersGiveClearErrors) {
  // 48 bytes in all. The cuts below fall inside or between fields: 6 is halfway through the RIFF
  // length, 26 halfway through the sample rate, 30 halfway through the byte rate, and 36 is just
  // before the data id.
  const std::string good = Header(1, 1, 16, 4) + std::string(4, '\x01');
  std::string list_first = Header(1, 1, 16, 4, "LIST") + std::string(4, '\x01');
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "Expected \"RIFF\""},
      {"truncated after RIFF", good.substr(0, 6), "Failed to read file length"},
      {"truncated in fmt", good.substr(0, 26), "Failed to read sample rate"},
      {"truncated after the rate", good.substr(0, 30), "truncated format chunk"},
      {"list chunk first", list_first, "RIFF type must be fmt or bext"},
      {"stereo", Header(1, 2, 16, 4) + std::string(4, '\0'), "multi channel"},
      {"8-bit PCM", Header(1, 1, 8, 4) + std::string(4, '\0'), "Unsupported wave format"},
      {"float samples", Header(3, 1, 32, 4) + std::string(4, '\0'), "Unsupported wave format"},
      {"short format chunk", Header(1, 1, 16, 4, "fmt ", 14), "Invalid of the wave format"},
      {"no data chunk", good.substr(0, 36), "no data"},
      {"data longer than the file", Header(1, 1, 16, 4000) + std::string(4, '\0'),
       "declares 4000 bytes"},
      {"huge data length", Header(1, 1, 16, 0xFFFFFFF0u), "declares"},
  };
  for (const Case& c : cases) {
    WriteBytes(c.bytes);
    // Without the reset, a message from an earlier case could satisfy the check for this one.
    log_.Reset();
    std::vector<short> samples;
    int rate = 0;
    EXPECT_FALSE(Load(kWaveCodingLinear16, &samples, &rate)) << c.what;
    EXPECT_TRUE(log_.Has(c.error)) << c.what << ": " << log_.Text();
  }
}

TEST_F(WaveIOTest, AnEighteenByteFormatChunkIsAccepted) {
  // Header adds two zero bytes after the 16 known ones. If the reader did not step over the
  // declared size, it would have to find the data id by searching.
  WriteBytes(Header(1, 1, 16, 4, "fmt ", 18) + std::string("\x01\x00\x02\x00", 4));
  std::vector<short> samples;
  int rate = 0;
  ASSERT_TRUE(Load(kWaveCodingLinear16, &samples, &rate)) << log_.Text();
  EXPECT_EQ(samples, (std::vector<short>{1, 2}));
}

// A broadcast-wave file: a "bext" chunk before the format chunk.
std::string BextFile(uint32_t bext_size, size_t bext_bytes) {
  const std::string plain = Header(1, 1, 16, 4) + std::string("\x05\x00\x06\x00", 4);
  // The first 12 bytes are the RIFF id, the length and "WAVE"; the new chunk goes between them and
  // "fmt ". Declared and actual size are separate arguments so that they can disagree.
  std::string bytes = plain.substr(0, 12) + "bext";
  bytes.append(reinterpret_cast<const char*>(&bext_size), 4);
  bytes.append(bext_bytes, 'b');
  return bytes + plain.substr(12);
}

TEST_F(WaveIOTest, ABextChunkBeforeTheFormatIsSkipped) {
  WriteBytes(BextFile(10, 10));
  std::vector<short> samples;
  int rate = 0;
  ASSERT_TRUE(Load(kWaveCodingLinear16, &samples, &rate)) << log_.Text();
  EXPECT_EQ(samples, (std::vector<short>{5, 6}));
  EXPECT_EQ(rate, 16000);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The three cases fail at different steps: the size check, the search for "fmt " two bytes too
  // far on, and a size field cut to two bytes. All share one message, as they sit in one
  // condition.
  for (const Case& c : std::vector<Case>{{"bext size beyond the file", BextFile(100000, 10)},
                                        {"bext size off by two", BextFile(12, 10)},
                                        {"bext truncated", BextFile(10, 10).substr(0, 18)}}) {
    WriteBytes(c.bytes);
    log_.Reset();
    EXPECT_FALSE(Load(kWaveCodingLinear16, &samples, &rate)) << c.what;
    EXPECT_TRUE(log_.Has("Invalid file: fmt subtype not found in bext header"))
        << c.what << ": " << log_.Text();
  }
}

TEST_F(WaveIOTest, ReadsRestoreThePositionForTheNextUnit) {
  ASSERT_TRUE(Save(kWaveCodingLinear16, Ramp(100)));
  WaveIO wave_io(kWaveCodingLinear16);
  std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::READ));
  int n = 0, rate = 0;
  ASSERT_TRUE(wave_io.ReadHeader(file.get(), &n, &rate));
  // Taken after the header, so it is the offset of the first sample, and both reads below count
  // from there.
  const int64_t start = file->Tell();
  std::vector<short> stretch;
  ASSERT_TRUE(wave_io.ReadAudioData(10, 5, &stretch, file.get()));
  EXPECT_EQ(file->Tell(), start);
  const std::vector<short> all = Ramp(100);
  EXPECT_EQ(stretch, std::vector<short>(all.begin() + 10, all.begin() + 15));
  // Samples 90 to 109 are asked for and 100 exist, so 10 are available. The read must fail and
  // still leave the position alone.
  EXPECT_FALSE(wave_io.ReadAudioData(90, 20, &stretch, file.get())) << "past the end";
  EXPECT_TRUE(log_.Has("only 10 out of 20 values read")) << log_.Text();
  // A null vector has to give a plain failure, not a crash.
  EXPECT_FALSE(wave_io.ReadAudioData(0, 1, nullptr, file.get()));
  EXPECT_EQ(file->Tell(), start);
}

TEST_F(WaveIOTest, UnknownAndUnwritableCodingsFailWithoutEndingTheProcess) {
  // One above the last known coding. The object remains usable in the sense that each call fails
  // with its own method name in the log.
  WaveIO unknown(9);
  EXPECT_FALSE(unknown.initialized());
  EXPECT_TRUE(log_.Has("WaveIO:WaveIO: unknown coding type 9"));
  std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::WRITE));
  EXPECT_FALSE(unknown.WriteHeader(16000, 1, file.get()));
  EXPECT_TRUE(log_.Has("WaveIO:WriteHeader: unknown coding type 9"));
  // Coding 1 is recognised, so the refusal comes from the RIFF codec itself and not from
  // WithCodec.
  WaveIO other(kWaveCodingRiffOther);
  EXPECT_FALSE(other.WriteAudioData({1, 2}, file.get()));
  EXPECT_TRUE(log_.Has("Unsupported coding type"));
}

TEST_F(WaveIOTest, UpdateHeaderWaveLengthRewritesBothLengths) {
  ASSERT_TRUE(Save(kWaveCodingLinear16, Ramp(3)));
  {
    // The inner scope destroys the file object before Load opens the path again.
    WaveIO wave_io(kWaveCodingLinear16);
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::WRITE));
    // Written with a count of 0, as when the length is not yet known. Without the update Load
    // would succeed with no samples; with it the lengths become 6 and 42.
    ASSERT_TRUE(wave_io.WriteHeader(16000, 0, file.get()));
    ASSERT_TRUE(wave_io.WriteAudioData(Ramp(3), file.get()));
    ASSERT_TRUE(wave_io.UpdateHeaderWaveLength(file.get(), 3));
  }
  std::vector<short> loaded;
  int rate = 0;
  ASSERT_TRUE(Load(kWaveCodingLinear16, &loaded, &rate));
  EXPECT_EQ(loaded, Ramp(3));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
