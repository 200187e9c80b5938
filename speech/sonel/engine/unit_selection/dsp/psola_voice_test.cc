// PSOLA on units of the English unit-selection voice that the build makes
// (data/en-US/unit/slt_unit.caf of the build tree); skipped without it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/psola.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

// The median f0 of 40 ms frames every 10 ms of the unit's middle half.
double MedianF0(const UnitAudio& unit) {
  const int n = static_cast<int>(unit.samples.size());
  const int frame = static_cast<int>(0.04f * unit.sampling_rate);
  std::vector<double> f0;
  for (int start = n / 4; start + frame <= 3 * n / 4; start += frame / 4) {
    f0.push_back(testing::MeasureF0(unit.samples, start, start + frame, unit.sampling_rate));
  }
  if (f0.empty()) return 0;
  std::nth_element(f0.begin(), f0.begin() + f0.size() / 2, f0.end());
  return f0[f0.size() / 2];
}

// The voice's composite audio file, read as units.
class PsolaVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("ENGINE_BINARY_DIR");
    const std::string path =
        std::string(build != nullptr ? build : ".") + "/data/en-US/unit/slt_unit.caf";
    file_.reset(tts::SimpleFileResource::Open(path, tts::FileResource::READ));
    if (file_ == nullptr) GTEST_SKIP() << "no unit-selection voice at " << path;
    caf_.reset(NewCompositeAudio(file_.get()));
    ASSERT_GT(caf_->size(), 0);
    collection_.reset(caf_->NewAudioCollection());
  }
  int Pitchmarks(int recording) const {
    return static_cast<int>(CompositeAudio::PitchmarkCount(caf_->records()[recording]));
  }
  // The unit of recording r from pitchmark start_pm, num_pm_to_end long.
  bool Read(int r, int start_pm, int num_pm_to_end, UnitAudio* unit) {
    item_.features().Clear();
    item_.set("filename_id", r);
    item_.set("start_pm", start_pm);
    item_.set("num_pm_to_mid", num_pm_to_end / 2);
    item_.set("num_pm_to_end", num_pm_to_end);
    unit->SetSpec(&item_, "");
    WaveIO io;
    return collection_->ReadSamplesAndPitchmarks(unit, &io);
  }

  std::unique_ptr<tts::FileResource> file_;
  std::unique_ptr<CompositeAudio> caf_;
  std::unique_ptr<AudioCollection> collection_;
  LinguisticItem item_;
};

TEST_F(PsolaVoiceTest, VoicedUnitsOfTheVoiceTakeAPitchFactor) {
  int checked = 0;
  for (int r = 0; r < caf_->size() && checked < 3; ++r) {
    const int count = Pitchmarks(r);
    if (count < 40) continue;
    // The whole recording's voicing, then its longest voiced run.
    const auto read = [&](int start_pm, int num_pm_to_end, UnitAudio* unit) {
      return Read(r, start_pm, num_pm_to_end, unit);
    };
    UnitAudio whole;
    ASSERT_TRUE(read(1, count - 3, &whole));
    int best = 0, best_start = 0;
    for (int i = 0, run = 0; i < static_cast<int>(whole.voicing.size()); ++i) {
      run = whole.voicing.test(i) ? run + 1 : 0;
      if (run > best) {
        best = run;
        best_start = i - run + 1;
      }
    }
    if (best < 30) continue;
    // A unit from the third pitchmark of the run to the third from its end.
    UnitAudio unit;
    ASSERT_TRUE(read(1 + best_start + 2, best - 5, &unit));
    const double before = MedianF0(unit);
    const size_t length = unit.samples.size();
    sigmod::Psola psola;
    ASSERT_TRUE(psola.Initialize(unit));
    ASSERT_TRUE(psola.SetPitchFactors({1.5f}, true));
    ASSERT_TRUE(psola.VoiceTransformation());
    psola.SetOutputToUnitAudio(&unit);
    const double after = MedianF0(unit);
    std::printf("recording %d, %d pitchmarks: f0 %.1f Hz -> %.1f Hz (x%.3f), %d -> %d samples\n",
                r, best - 4, before, after, after / before, static_cast<int>(length),
                static_cast<int>(unit.samples.size()));
    EXPECT_NEAR(after / before, 1.5, 0.045) << "recording " << r << ": " << before << " Hz -> "
                                            << after << " Hz";
    EXPECT_NEAR(static_cast<double>(unit.samples.size()), static_cast<double>(length),
                0.03 * length);
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no recording with a long voiced stretch";
}

// The recordings cut into units of 8 to 27 pitchmarks (about the diphones'
// lengths, voiced, unvoiced and across voicing changes), each lengthened
// by 1.5 and by 2: over all the units the spans up to their last frame
// centres add up to the factor times their own within 1 %.
TEST_F(PsolaVoiceTest, DurationFactorScalesTheSpansOfTheVoicesUnits) {
  for (float factor : {1.5f, 2.0f}) {
    double target = 0, spoken = 0;
    int units = 0;
    for (int r = 0; r < caf_->size() && units < 400; ++r) {
      const int count = Pitchmarks(r);
      for (int start = 1, length = 8; start + length + 2 < count;
           start += length, length = 8 + (length * 7 + 3) % 20) {
        UnitAudio unit;
        ASSERT_TRUE(Read(r, start, length, &unit));
        const double before = unit.last_frame_centre;
        sigmod::Psola psola;
        if (!psola.Initialize(unit)) continue;
        ASSERT_TRUE(psola.SetDurationFactors({factor}, true));
        ASSERT_TRUE(psola.VoiceTransformation());
        psola.SetOutputToUnitAudio(&unit);
        target += factor * before;
        spoken += unit.last_frame_centre;
        ++units;
      }
    }
    std::printf("duration factor %.2f over %d units of the voice: spans x%.4f\n", factor, units,
                factor * spoken / target);
    EXPECT_GT(units, 100);
    EXPECT_NEAR(spoken / target, 1.0, 0.01) << factor;
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
