#include "speech/sonel/libs/io/isac_codec.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/libs/io/wave_io.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using tts::FileResource;
using tts::SimpleFileResource;

constexpr int kFrame = IsacCodec::kFrameSamples;

// A voiced sound: harmonics of a slowly gliding 120-180 Hz pitch with a
// formant-like fall-off, at about -10 dB full scale.
std::vector<short> VoicedSound(int n, double pitch_start = 120.0) {
  std::vector<short> samples(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double f0 = pitch_start + 60.0 * i / std::max(n, 1);
    phase += 2 * M_PI * f0 / 16000.0;
    double value = 0;
    for (int h = 1; h * f0 < 4000; ++h) value += std::sin(h * phase) / h;
    samples[i] = static_cast<short>(6000 * value);
  }
  return samples;
}

// Signal-to-noise ratio in dB of `decoded` against `reference`, after
// removing the codec's delay (the lag with the best match).
double DelayCompensatedSnr(const std::vector<short>& reference, const std::vector<short>& decoded,
                           int* best_lag = nullptr) {
  double best = -1e9;
  for (int lag = 0; lag < 400; ++lag) {
    double signal = 0, noise = 0;
    for (size_t i = 800; i + lag < decoded.size() && i < reference.size(); ++i) {
      const double error = decoded[i + lag] - reference[i];
      signal += double(reference[i]) * reference[i];
      noise += error * error;
    }
    const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    if (snr > best) {
      best = snr;
      if (best_lag != nullptr) *best_lag = lag;
    }
  }
  return best;
}

class IsacCodecTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "isac_codec_test_" + std::to_string(getpid()) + ".bin";
  }
  void TearDown() override {
    std::remove(path_.c_str());
  }

  // Writes one container per signal, one after the other; returns where the
  // frames of each begin and how many bytes they take.
  void WriteContainers(const std::vector<std::vector<short>>& signals,
                       std::vector<int64_t>* frame_starts, std::vector<int>* sizes) {
    WaveIO writer(6);
    ASSERT_TRUE(writer.initialized()) << log_.Text();
    std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::WRITE));
    for (const auto& signal : signals) {
      ASSERT_TRUE(writer.WriteHeader(16000, signal.size(), file.get()));
      const int64_t start = file->Tell();
      ASSERT_TRUE(writer.WriteAudioData(signal, file.get())) << log_.Text();
      frame_starts->push_back(start);
      sizes->push_back(static_cast<int>(file->Tell() - start));
    }
  }

  std::unique_ptr<FileResource> OpenInMemory() {
    auto file = std::make_unique<tts::MemoryFileResourceImpl<SimpleFileResource>>();
    EXPECT_TRUE(file->Get(path_, FileResource::READ, FileResource::DEFAULT_HINT));
    return file;
  }

  std::string path_;
  testing_util::ScopedSonelLog log_;
};

TEST_F(IsacCodecTest, HeaderCountsWholeFramesAndKeepsThePartialLastOne) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(481)}, &starts, &sizes);
  auto file = OpenInMemory();
  WaveIO reader(6);
  int n = 0, rate = 0;
  ASSERT_TRUE(reader.ReadHeader(file.get(), &n, &rate)) << log_.Text();
  EXPECT_EQ(n, 960);
  EXPECT_EQ(rate, 16000);
  std::vector<short> samples;
  ASSERT_TRUE(reader.ReadAudioData(0, n, &samples, file.get())) << log_.Text();
  EXPECT_EQ(samples.size(), 960u);

  // Rewriting the count keeps the last, partial frame.
  IsacCodec codec;
  ASSERT_TRUE(codec.Initialize(6));
  std::unique_ptr<FileResource> out(SimpleFileResource::Open(path_, FileResource::WRITE));
  ASSERT_TRUE(codec.UpdateHeaderWaveLength(out.get(), 481));
  out.reset();
  file = OpenInMemory();
  int32_t count = 0;
  ASSERT_EQ(file->read(&count, 4, 1), 1);
  EXPECT_EQ(count, 960);
}

TEST_F(IsacCodecTest, DecodedVoicedSoundKeepsItsShape) {
  const std::vector<short> signal = VoicedSound(16000);
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({signal}, &starts, &sizes);
  auto file = OpenInMemory();
  WaveIO reader(6);
  std::vector<short> decoded;
  int rate = 0;
  ASSERT_TRUE(reader.Load(file.get(), &decoded, &rate)) << log_.Text();
  ASSERT_EQ(decoded.size(), 16320u);
  int lag = 0;
  const double snr = DelayCompensatedSnr(signal, decoded, &lag);
  // At 24 kbit/s this measures 19.5 dB after a delay of 40 samples; the
  // bound leaves room for other versions of the codec library.
  EXPECT_GT(snr, 15.0) << "lag " << lag;
  // One second at 24 kbit/s takes about 3 kB.
  EXPECT_LT(sizes[0], 4500);
}

TEST_F(IsacCodecTest, PartialReadsMatchTheWholeDecode) {
  const std::vector<short> signal = VoicedSound(5 * kFrame);
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({signal}, &starts, &sizes);
  auto file = OpenInMemory();
  WaveIO reader(6);
  int n = 0, rate = 0;
  ASSERT_TRUE(reader.ReadHeader(file.get(), &n, &rate));
  std::vector<short> whole;
  ASSERT_TRUE(reader.ReadAudioData(0, n, &whole, file.get()));
  struct Case {
    int first, count;
  };
  // Later frames, a frame again (buffered), a stretch across a boundary, the
  // first frame, a stretch inside frame 1.
  for (const Case& c : std::vector<Case>{{960, 480}, {1440, 480}, {960, 480}, {700, 600},
                                        {0, 100}, {500, 200}}) {
    std::vector<short> part;
    ASSERT_TRUE(reader.ReadAudioData(c.first, c.count, &part, file.get())) << c.first << log_.Text();
    ASSERT_EQ(part.size(), static_cast<size_t>(c.count));
    double signal_energy = 0, error_energy = 0;
    for (int i = 0; i < c.count; ++i) {
      const double error = part[i] - whole[c.first + i];
      signal_energy += double(whole[c.first + i]) * whole[c.first + i];
      error_energy += error * error;
    }
    // Two frames of warm-up bring the decoder close to the state of the
    // whole decode: 20 dB and more are measured.
    EXPECT_GT(10 * std::log10(signal_energy / std::max(error_energy, 1.0)), 15.0)
        << c.first << "+" << c.count;
  }
}

// The decoder remembers more than its two warm-up frames, so a frame kept
// from a longer run differs from what a read starting near it decodes: a
// read gives the same samples whatever was read before it, from one memory
// file or from a fresh clone of a plain file at every read (as the unit
// audio collection reads), whose address may or may not repeat.
TEST_F(IsacCodecTest, AReadNeverDependsOnTheReadsBeforeIt) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(8 * kFrame)}, &starts, &sizes);
  std::unique_ptr<FileResource> plain(SimpleFileResource::Open(path_, FileResource::READ));
  ASSERT_NE(plain, nullptr);
  auto memory = OpenInMemory();
  struct Stretch {
    int first, count;
  };
  struct Case {
    const char* name;
    std::vector<Stretch> before;
    Stretch read;
  };
  const std::vector<Case> cases = {
      {"the last frames of a whole read", {{0, 8 * kFrame}}, {6 * kFrame, 300}},
      {"the frame after a read's last one", {{kFrame, kFrame}, {2 * kFrame + 100, kFrame}},
       {3 * kFrame, kFrame}},
      {"neighbouring units", {{1000, 900}}, {1900, 1000}},
      {"the same frame again", {{2 * kFrame, kFrame}}, {2 * kFrame + 10, 100}},
      {"an earlier stretch", {{5 * kFrame, 2 * kFrame}}, {kFrame, 2 * kFrame}},
  };
  for (const bool clones : {false, true}) {
    const auto read = [&](WaveIO* reader, const Stretch& s, std::vector<short>* out) {
      std::unique_ptr<FileResource> clone(clones ? plain->Clone() : nullptr);
      FileResource* file = clones ? clone.get() : memory.get();
      return file != nullptr && file->Seek(FileResource::FROM_START, starts[0]) &&
             reader->ReadAudioData(s.first, s.count, out, file);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (clones ? ", clones" : ", memory"));
      WaveIO fresh(6), used(6);
      std::vector<short> expected, got;
      ASSERT_TRUE(read(&fresh, c.read, &expected)) << log_.Text();
      for (const Stretch& s : c.before) ASSERT_TRUE(read(&used, s, &got)) << log_.Text();
      ASSERT_TRUE(read(&used, c.read, &got)) << log_.Text();
      EXPECT_EQ(got, expected);
    }
  }
}

// Where each frame record of the container whose frames start at `start`
// begins.
std::vector<int64_t> FrameRecords(FileResource* file, int64_t start, int frames) {
  std::vector<int64_t> records;
  const char* base = file->BufferPtr() - file->Tell();
  int64_t at = start;
  for (int f = 0; f < frames; ++f) {
    records.push_back(at);
    int16_t length;
    std::memcpy(&length, base + at, 2);
    at += 2 + length;
  }
  return records;
}

TEST_F(IsacCodecTest, AFrameLeftFullyDecodedIsReusedWithoutDecodingAgain) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(3 * kFrame)}, &starts, &sizes);
  auto file = OpenInMemory();
  const std::vector<int64_t> records = FrameRecords(file.get(), starts[0], 3);
  WaveIO reader(6);
  std::vector<short> first, again;
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  ASSERT_TRUE(reader.ReadAudioData(kFrame, kFrame, &first, file.get()));
  // Frame 2: warms up on frames 0 and 1, which leaves frame 1 in the buffer.
  ASSERT_TRUE(reader.ReadAudioData(2 * kFrame, kFrame, &again, file.get()));
  // Spoil frame 1's payload: a read of frame 1 that decoded it again would
  // no longer give the first read's samples.
  char* payload = const_cast<char*>(file->BufferPtr()) - file->Tell() + records[1] + 2;
  for (int64_t i = 0; i < records[2] - records[1] - 2; ++i) payload[i] = static_cast<char>(~payload[i]);
  ASSERT_TRUE(reader.ReadAudioData(kFrame, kFrame, &again, file.get())) << log_.Text();
  EXPECT_EQ(again, first);
}

TEST_F(IsacCodecTest, AWarmUpCutShortByTheBudgetIsNotTakenForDecodedAudio) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(5 * kFrame)}, &starts, &sizes);
  auto file = OpenInMemory();
  const std::vector<int64_t> records = FrameRecords(file.get(), starts[0], 5);
  IsacCodec codec;
  ASSERT_TRUE(codec.Initialize(6));
  std::vector<short> warm, cut, again;
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  ASSERT_TRUE(codec.ReadAudioData(kFrame, kFrame, &warm, file.get()));
  // Frame 3 warms up on frames 1 and 2; a budget that ends before frame 2's
  // payload leaves frame 1 decoded without its own warm-up.
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  const int budget = static_cast<int>(records[2] - records[0] + 2);
  EXPECT_FALSE(codec.SecureReadAudioData(3 * kFrame, kFrame, budget, &cut, file.get()));
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  ASSERT_TRUE(codec.ReadAudioData(kFrame, kFrame, &again, file.get())) << log_.Text();
  EXPECT_EQ(again, warm);
}

TEST_F(IsacCodecTest, TwoContainersInOneFileNeverShareBufferedFrames) {
  const std::vector<short> low = VoicedSound(3 * kFrame, 100.0);
  std::vector<short> silent(3 * kFrame, 0);
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({low, silent}, &starts, &sizes);
  auto file = OpenInMemory();
  WaveIO reader(6);
  std::vector<short> part;
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  ASSERT_TRUE(reader.ReadAudioData(kFrame, kFrame, &part, file.get()));
  double energy = 0;
  for (short s : part) energy += double(s) * s;
  EXPECT_GT(energy, 1e9);
  // The same frame index of the second container is silence, not the first
  // container's frame.
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[1]));
  ASSERT_TRUE(reader.ReadAudioData(kFrame, kFrame, &part, file.get())) << log_.Text();
  energy = 0;
  for (short s : part) energy += double(s) * s;
  EXPECT_LT(energy, 1e6);
}

TEST_F(IsacCodecTest, ContainerReadsWithinAByteBudget) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(1000), VoicedSound(2000)}, &starts, &sizes);
  auto file = OpenInMemory();
  WaveIO reader(6);
  for (int c = 0; c < 2; ++c) {
    std::vector<short> samples;
    ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[c]));
    ASSERT_TRUE(reader.ReadAudioContainer(sizes[c], &samples, file.get())) << log_.Text();
    EXPECT_EQ(samples.size(), c == 0 ? 1440u : 2400u);
    EXPECT_EQ(file->Tell(), starts[c]) << "the position is restored";
  }
}

TEST_F(IsacCodecTest, CorruptContainersGiveClearErrors) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(3 * kFrame)}, &starts, &sizes);
  std::string bytes;
  {
    auto file = OpenInMemory();
    file->ReadToString(&bytes, -1);
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::string huge_payload = bytes;
  huge_payload[14] = '\xFF';
  huge_payload[15] = '\x7F';
  std::string huge_count = bytes;
  huge_count[3] = '\x7F';
  const std::vector<Case> cases = {
      {"truncated header", bytes.substr(0, 10), "error reading header"},
      {"header without frames", bytes.substr(0, 14), "invalid header"},
      {"payload length beyond 600", huge_payload, "invalid payload size"},
      {"truncated frames", bytes.substr(0, bytes.size() - 5), "error reading payload"},
      {"count larger than the file", huge_count, "invalid header"},
  };
  for (const Case& c : cases) {
    FILE* f = fopen(path_.c_str(), "wb");
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fclose(f);
    log_.Reset();
    auto file = OpenInMemory();
    WaveIO reader(6);
    std::vector<short> samples;
    int rate = 0;
    EXPECT_FALSE(reader.Load(file.get(), &samples, &rate)) << c.what;
    EXPECT_TRUE(log_.Has(c.error)) << c.what << ": " << log_.Text();
  }
}

TEST_F(IsacCodecTest, AStretchWithoutFramesFailsOnTheFirstLength) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({std::vector<short>()}, &starts, &sizes);
  auto file = OpenInMemory();
  IsacCodec codec;
  ASSERT_TRUE(codec.Initialize(6));
  ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
  std::vector<short> samples;
  EXPECT_FALSE(codec.ReadAudioData(0, 480, &samples, file.get()));
  EXPECT_TRUE(log_.Has("error reading header of frame 0")) << log_.Text();
  // An empty container loads as no samples.
  file->rewind();
  WaveIO reader(6);
  int rate = 0;
  EXPECT_TRUE(reader.Load(file.get(), &samples, &rate)) << log_.Text();
  EXPECT_TRUE(samples.empty());
}

TEST_F(IsacCodecTest, StretchesBeyondTheContainerAreRefusedBeforeAllocating) {
  std::vector<int64_t> starts;
  std::vector<int> sizes;
  WriteContainers({VoicedSound(3 * kFrame)}, &starts, &sizes);
  auto file = OpenInMemory();
  struct Case {
    int first, count;
  };
  // A count no container of this file can hold, a start far beyond it, and
  // both at the int limit.
  for (const Case& c : std::vector<Case>{{0, 1 << 30}, {1 << 30, 480}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
    log_.Reset();
    WaveIO reader(6);
    ASSERT_TRUE(file->Seek(FileResource::FROM_START, starts[0]));
    std::vector<short> samples;
    EXPECT_FALSE(reader.ReadAudioData(c.first, c.count, &samples, file.get())) << c.first;
    EXPECT_TRUE(log_.Has("lie beyond the container")) << c.first << ": " << log_.Text();
    EXPECT_LT(samples.capacity(), 1000000u);
    EXPECT_EQ(file->Tell(), starts[0]);
  }
}

TEST_F(IsacCodecTest, OnlySixteenKilohertzAndKnownCodings) {
  IsacCodec codec;
  EXPECT_FALSE(codec.set_coding_type(2));
  EXPECT_FALSE(codec.set_coding_type(9));
  ASSERT_TRUE(codec.Initialize(3));
  EXPECT_EQ(codec.bottleneck_rate(), 18000);
  std::unique_ptr<FileResource> file(SimpleFileResource::Open(path_, FileResource::WRITE));
  EXPECT_FALSE(codec.WriteHeader(8000, 10, file.get()));
  EXPECT_TRUE(log_.Has("does not support a sampling rate of 8000 Hz"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
