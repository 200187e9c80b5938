/*
 * Checks Wave's arithmetic, its copy-before-write behaviour, its ownership changes and a round
 * trip through a WAV file. Most inputs come from MakeData, and the amplify and view tests run
 * tables of cases whose labels are printed on failure.
 */
#include "speech/sonel/engine/ling_arch/wave.h"

#include <memory>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

WaveData MakeData(const std::vector<int16_t>& samples, int rate) {
  WaveData data;
  data.Set(static_cast<int>(samples.size()), rate, samples.data());
  return data;
}

struct AmplifyCase {
  const char* what;
  float gain;
  std::vector<int16_t> in, out;
  bool clean;
};

// In the negative gain case, -32768 becomes 32768 and is clipped to 32766, while 7 still becomes
// -7: one clipped sample makes the result false without stopping the rest.
TEST(WaveTest, Amplify) {
  const AmplifyCase kCases[] = {
      {"clips high", 2.0f, {20000}, {32766}, false},
      {"clips low", 2.0f, {-20000}, {-32767}, false},
      {"truncates toward zero", 0.5f, {3, -3}, {1, -1}, true},
      {"unit gain changes nothing", 1.0f, {32767, -32768, 5}, {32767, -32768, 5}, true},
      {"negative gain", -1.0f, {-32768, 7}, {32766, -7}, false},
  };
  for (const AmplifyCase& c : kCases) {
    Wave wave;
    wave.copy_data(MakeData(c.in, 8000));
    EXPECT_EQ(wave.Amplify(c.gain), c.clean) << c.what;
    EXPECT_EQ(wave.samples(), c.out) << c.what;
    EXPECT_EQ(wave.sample_rate(), 8000) << c.what;

    std::vector<short> buffer(c.in.begin(), c.in.end());
    // AmplifyBuffer has no shortcut for a gain of 1, so it would clip 32767 to 32766 where Amplify
    // leaves it alone.
    if (c.gain != 1.0f) {
      EXPECT_EQ(Wave::AmplifyBuffer(c.gain, buffer.data(), buffer.size()), c.clean) << c.what;
      EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.end()), c.out) << c.what;
    }
  }
}

TEST(WaveTest, ViewsAreNeverWrittenInto) {
  const WaveData shared = MakeData(std::vector<int16_t>(100, 1000), 22050);
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(Wave*);
    int samples;
  };
  const Case kCases[] = {
      {"Amplify", [](Wave* w) { w->Amplify(3.0f); }, 100},
      {"resize up", [](Wave* w) { w->resize(150, true); }, 150},
      {"resize down", [](Wave* w) { w->resize(40, false); }, 40},
      {"ZeroFill", [](Wave* w) { w->ZeroFill(); }, 100},
  };
  for (const Case& c : kCases) {
    Wave wave(&shared);
    EXPECT_FALSE(wave.owns_data());
    c.change(&wave);
    EXPECT_TRUE(wave.owns_data()) << c.what;
    // Compares addresses: the wave must hold a different object, not just equal samples.
    EXPECT_NE(wave.data(), &shared) << c.what;
    EXPECT_EQ(wave.num_samples(), c.samples) << c.what;
    EXPECT_EQ(wave.sample_rate(), 22050) << c.what;
    EXPECT_EQ(shared.samples(), std::vector<int16_t>(100, 1000)) << c.what;
  }
  Wave grown(&shared);
  grown.resize(150);
  // Index 99 is the last of the 100 original samples and 100 the first added one.
  EXPECT_EQ(grown.samples()[99], 1000);
  EXPECT_EQ(grown.samples()[100], 0);
  EXPECT_EQ(grown.samples()[149], 0);
}

TEST(WaveTest, Ownership) {
  WaveData other = MakeData({1, 2}, 8000);
  Wave wave;
  EXPECT_TRUE(wave.owns_data());
  EXPECT_EQ(wave.num_samples(), 0);
  wave.set_data(&other);  // the owned empty data is freed (checked by the leak checker)
  EXPECT_EQ(wave.data(), &other);
  // The argument is reached through the wave itself, which at this point only refers to `other`.
  wave.copy_data(*wave.data());
  EXPECT_TRUE(wave.owns_data());
  EXPECT_EQ(wave.samples(), other.samples());
  wave.Clear();
  EXPECT_EQ(wave.data(), nullptr);
  EXPECT_TRUE(wave.owns_data());
  EXPECT_EQ(wave.num_samples(), 0);
  // Without data there is nothing to clip, so the result is true and no data is created.
  EXPECT_TRUE(wave.Amplify(2.0f));
  // Resizing after Clear() has to allocate a new WaveData.
  wave.resize(3);
  EXPECT_EQ(wave.num_samples(), 3);
}

TEST(WaveTest, SaveAndLoad) {
  file::ScratchDir dir;
  const std::string path = dir.path() + "/a.wav";
  Wave saved;
  // Includes both 16-bit extremes, which lie outside Amplify's limits, to show that saving does
  // not clip.
  saved.copy_data(MakeData({0, 100, -100, 32767, -32768}, 11025));
  {
    // The inner scope destroys the writer before the same path is opened for reading.
    tts::SimpleFileResource out;
    ASSERT_TRUE(out.Get(path, tts::FileResource::WRITE, tts::FileResource::DEFAULT_HINT));
    ASSERT_TRUE(saved.Save(&out));
  }
  // Loading into a view reads into a copy of its own.
  const WaveData shared = MakeData({9}, 16000);
  Wave loaded(&shared);
  tts::SimpleFileResource in;
  ASSERT_TRUE(in.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
  ASSERT_TRUE(loaded.Load(&in));
  EXPECT_TRUE(loaded.owns_data());
  EXPECT_EQ(loaded.samples(), saved.samples());
  EXPECT_EQ(loaded.sample_rate(), 11025);
  EXPECT_EQ(shared.samples(), std::vector<int16_t>{9});

  // A file that is no audio leaves the wave as it was.
  testing_util::ScopedSonelLog log;
  std::unique_ptr<tts::FileResource> bad = testing_util::OpenText(dir, "bad.wav", "no audio");
  ASSERT_NE(bad, nullptr);
  // By now the wave holds the samples of the first load, so a partial overwrite would show.
  EXPECT_FALSE(loaded.Load(bad.get()));
  EXPECT_EQ(loaded.samples(), saved.samples());
  EXPECT_EQ(loaded.sample_rate(), 11025);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
