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

TEST(PsolaVoiceTest, VoicedUnitsOfTheVoiceTakeAPitchFactor) {
  const char* build = std::getenv("ENGINE_BINARY_DIR");
  const std::string path =
      std::string(build != nullptr ? build : ".") + "/data/en-US/unit/slt_unit.caf";
  std::unique_ptr<tts::FileResource> file(
      tts::SimpleFileResource::Open(path, tts::FileResource::READ));
  if (file == nullptr) GTEST_SKIP() << "no unit-selection voice at " << path;
  std::unique_ptr<CompositeAudio> caf(NewCompositeAudio(file.get()));
  ASSERT_GT(caf->size(), 0);
  std::unique_ptr<AudioCollection> collection(caf->NewAudioCollection());
  int checked = 0;
  for (int r = 0; r < caf->size() && checked < 3; ++r) {
    const int count = static_cast<int>(CompositeAudio::PitchmarkCount(caf->records()[r]));
    if (count < 40) continue;
    // The whole recording's voicing, then its longest voiced run.
    LinguisticItem item;
    const auto read = [&](int start_pm, int num_pm_to_end, UnitAudio* unit) {
      item.features().Clear();
      item.set("filename_id", r);
      item.set("start_pm", start_pm);
      item.set("num_pm_to_mid", num_pm_to_end / 2);
      item.set("num_pm_to_end", num_pm_to_end);
      unit->SetSpec(&item, "");
      WaveIO io;
      return collection->ReadSamplesAndPitchmarks(unit, &io);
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

}  // namespace
}  // namespace sonel
}  // namespace speech
