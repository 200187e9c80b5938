/*
 * Checks that units of speech are cut correctly out of a composite audio file, and that the
 * helpers around a unit behave. The fixture encodes two synthetic recordings, loads them into a
 * CompositeAudio and takes an AudioCollection from it. Tests then describe a unit through a
 * linguistic item, read it and compare the result with spans of the source samples. Open has to
 * run before a read, and SetUnit before each new unit, because both fill members shared by the
 * whole test. The last three tests work without the fixture and cover a resource with no file, the
 * energy limits and the conversions of a unit.
 */
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_testing.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

// Recording 0: 4000 samples, pitchmarks at 50, 150, ..., 3950 (k-th at
// 50 + 100 k). Recording 1: the same at 1000 samples.
class AudioCollectionTest : public testing::Test {
 protected:
  // Builds the chain from recordings to bytes, file, index and collection, in that order, since
  // each step reads the one before. It may be called again in the same test: LoadIndex drops the
  // old records and the collection is replaced. A failed ASSERT here leaves this helper, not the
  // calling test.
  void Open(int coding) {
    recordings_ = {TestRecording("long", 4000, 100, 50), TestRecording("short", 1000, 100, 50)};
    std::string bytes;
    ASSERT_TRUE(EncodeCompositeAudio({4, coding, 0}, recordings_, &bytes));
    file_ = OpenBytes(dir_, "unit.caf", bytes);
    ASSERT_TRUE(caf_.LoadIndex(file_.get()));
    collection_.reset(caf_.NewAudioCollection());
  }
  // A unit item with the parameters of its specification; a negative
  // num_pm_to_mid leaves it out.
  void SetUnit(int file, int start_pm, int num_pm_to_mid, int num_pm_to_end) {
    // Clearing first keeps a num_pm_to_mid from an earlier call out of a unit that is meant to
    // lack it.
    item_.features().Clear();
    item_.set("filename_id", file);
    item_.set("start_pm", start_pm);
    item_.set("num_pm_to_end", num_pm_to_end);
    if (num_pm_to_mid >= 0) item_.set("num_pm_to_mid", num_pm_to_mid);
    unit_.SetSpec(&item_, "");
  }
  // Copies count samples starting at from, without bounds checks, so callers must keep from +
  // count within the recording.
  std::vector<int16_t> Span(int file, int from, int count) const {
    const std::vector<int16_t>& s = recordings_[file].samples;
    return std::vector<int16_t>(s.begin() + from, s.begin() + from + count);
  }
  static int Pm(int k) { return 50 + 100 * k; }

  // Members are destroyed in reverse order, so the unit goes before the item it describes, and the
  // collection and caf_ go before the file they read.
  file::ScratchDir dir_;
  std::vector<CompositeAudioRecording> recordings_;
  std::unique_ptr<tts::FileResource> file_;
  CompositeAudio caf_;
  std::unique_ptr<AudioCollection> collection_;
  LinguisticItem item_;
  UnitAudio unit_;
  WaveIO io_;
  ScopedSonelLog log_;
};

TEST_F(AudioCollectionTest, AUnitIsCutOutOfItsRecording) {
  Open(0);
  // Start 3, middle count 2 and end count 4 select frames 3 to 6. The counts include the start
  // frame, so the middle is pitchmark 3 + 2 - 1 = 4 and the last is 3 + 4 - 1 = 6. One pitchmark
  // on each side, 2 and 7, bounds the samples.
  SetUnit(0, 3, 2, 4);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit_, &io_)) << log_.Text();
  // pm(2) .. pm(7): 250 .. 750.
  EXPECT_EQ(unit_.wave_start, Pm(2));
  // Frame positions are relative to wave_start: 350 - 250 = 100 for the first centre and 650 - 250
  // = 400 for the last.
  EXPECT_EQ(unit_.first_frame_centre, Pm(3) - Pm(2));
  EXPECT_EQ(unit_.mid_frame_centre, Pm(4) - Pm(2));
  EXPECT_EQ(unit_.last_frame_centre, Pm(6) - Pm(2));
  EXPECT_EQ(unit_.last_frame_end, Pm(7) - Pm(2));
  EXPECT_EQ(unit_.unit_duration, unit_.last_frame_end - unit_.first_frame_centre);
  EXPECT_EQ(unit_.sampling_rate, 16000.0f);
  // The sample at the closing pitchmark belongs to the unit, hence the + 1: 750 - 250 + 1 = 501
  // samples.
  EXPECT_EQ(unit_.samples, Span(0, Pm(2), Pm(7) - Pm(2) + 1));
  EXPECT_EQ(unit_.pitchmarks, (std::vector<int>{100, 200, 300, 400}));
  ASSERT_EQ(unit_.voicing.size(), 4u);
  // Bytes 1, 0, 2, 1 of pitchmarks 3 to 6: any non-zero byte is voiced.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(unit_.voicing.test(k), recordings_[0].voicing[3 + k] != 0) << k;
  }
  // A byte of 2 separates this reader from CompositeAudio::GetTrack, which takes just the value 1
  // as voiced.
  EXPECT_TRUE(unit_.voicing.test(2));  // byte 2
  EXPECT_EQ(unit_.collection, collection_.get());
  // The reader's unit duration stops one sample short of what the validity
  // check asks for; every other invariant holds.
  EXPECT_FALSE(unit_.IsValid());
  // The duration read is 500 - 100 = 400, while the check expects 501 - 100 = 401. Adding one
  // below satisfies it.
  EXPECT_TRUE(log_.Has("Error: !(unit_duration == samples.size() - first_frame_centre)"));
  unit_.unit_duration += 1;
  EXPECT_TRUE(unit_.IsValid()) << log_.Text();
}

TEST_F(AudioCollectionTest, ExtraSamplesOnBothSidesAndTheirFallbacks) {
  Open(0);
  struct Case {
    const char* what;
    int file, start_pm, num_pm_to_end;
    size_t leading, trailing;  // expected sizes after the read
  };
  // In the first case the unit spans 250 to 750, so 160 samples fit on both sides. In the second
  // it starts at 50, too early for 160 leading samples. In the third it ends at 950 of 1000, and
  // the trailing overrun also costs the leading extras, although 490 to 649 exist.
  const Case cases[] = {
      {"both sides inside the recording", 0, 3, 4, 160, 160},
      {"a unit near the start has no leading extras", 0, 1, 2, 0, 160},
      {"trailing extras past the end: read again without extras", 1, 7, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SetUnit(c.file, c.start_pm, -1, c.num_pm_to_end);
    // The sizes of these two vectors are the request for extra samples. They are set again for
    // each case because a read may empty them.
    unit_.leading_extra_samples.assign(160, 0);
    unit_.trailing_extra_samples.assign(160, 0);
    ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit_, &io_)) << c.what << log_.Text();
    // The leading extras end just before start and the trailing ones begin just after end, so the
    // three pieces join without a gap or a repeated sample.
    const int start = Pm(c.start_pm - 1), end = Pm(c.start_pm + c.num_pm_to_end);
    EXPECT_EQ(unit_.samples, Span(c.file, start, end - start + 1)) << c.what;
    ASSERT_EQ(unit_.leading_extra_samples.size(), c.leading) << c.what;
    ASSERT_EQ(unit_.trailing_extra_samples.size(), c.trailing) << c.what;
    if (c.leading > 0) {
      EXPECT_EQ(unit_.leading_extra_samples, Span(c.file, start - 160, 160)) << c.what;
    }
    if (c.trailing > 0) {
      EXPECT_EQ(unit_.trailing_extra_samples, Span(c.file, end + 1, 160)) << c.what;
    }
    // Without "num_pm_to_mid" the middle lies halfway.
    EXPECT_EQ(unit_.mid_frame_centre, (unit_.first_frame_centre + unit_.last_frame_centre) / 2);
    // The composed waveform is the three pieces end to end; in the first case that is 160 + 501 +
    // 160 = 821 samples.
    std::vector<float> waveform;
    ComposeWaveformFromUnitAudio(unit_, &waveform);
    EXPECT_EQ(waveform.size(), c.leading + unit_.samples.size() + c.trailing) << c.what;
  }
  // The log is not reset between the cases, so this covers all three: leaving out the middle count
  // is allowed and logs nothing about it.
  EXPECT_FALSE(log_.Has("num_pm_to_mid"));
}

TEST_F(AudioCollectionTest, StartPitchmarkZeroIsOneForEverything) {
  Open(0);
  // A start of 0 would need pitchmark -1 as its left bound. Raised to 1, the unit takes its
  // samples from pitchmark 0 at position 50, and its three frames lie at 100, 200 and 300 relative
  // to that.
  SetUnit(0, 0, -1, 3);
  ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit_, &io_));
  EXPECT_TRUE(log_.Has("start_pm (0) should be higher than 0"));
  EXPECT_EQ(unit_.wave_start, Pm(0));
  ASSERT_EQ(unit_.pitchmarks.size(), 3u);
  // The pitchmarks start at the first frame centre, as samples do.
  EXPECT_EQ(unit_.pitchmarks.front(), unit_.first_frame_centre);
  EXPECT_EQ(unit_.pitchmarks.back(), unit_.last_frame_centre);
  EXPECT_EQ(unit_.voicing.test(0), recordings_[0].voicing[1] != 0);
}

TEST_F(AudioCollectionTest, BadUnitsFailAndLeaveNothingBehind) {
  Open(0);
  struct Case {
    const char* what;
    int file, start_pm, num_pm_to_mid, num_pm_to_end;
    const char* message;
  };
  // The long recording has pitchmarks 0 to 39, so 38 + 2 = 40 is one too far. The short one has 0
  // to 9: its end, 2 + 3 = 5, would fit, but the middle at 2 + 40 - 1 = 41 does not.
  const Case cases[] = {
      {"pitchmarks past the table", 0, 38, -1, 2, "cannot read all the parameters"},
      {"a middle past the table", 1, 2, 40, 3, "cannot read all the parameters"},
      {"a negative count", 0, 3, -1, -2, "cannot read all the parameters"},
      {"a recording that is not there", 2, 3, -1, 2, "Invalid filename id: 2"},
  };
  for (const Case& c : cases) {
    // Resetting here ties each expected message to the current case.
    log_.Reset();
    SetUnit(c.file, c.start_pm, c.num_pm_to_mid, c.num_pm_to_end);
    EXPECT_FALSE(collection_->ReadSamplesAndPitchmarks(&unit_, &io_)) << c.what;
    EXPECT_TRUE(log_.Has(c.message)) << c.what << ": " << log_.Text();
    EXPECT_TRUE(log_.Has("Unsuccessful attempt was made to read unit audio parameters")) << c.what;
  }
  log_.Reset();
  // An item without features reaches the missing-parameter path, which fails before a recording is
  // looked up.
  item_.features().Clear();
  unit_.SetSpec(&item_, "");
  EXPECT_FALSE(collection_->ReadUnitAudioParam(&unit_));
  EXPECT_TRUE(log_.Has("Feature 'filename_id' not defined!"));
  // Direct reads past the tables.
  int marks[4];
  // The short recording ends at pitchmark 9, so four values from 8 yield two and four from 9 yield
  // one. A partial read counts as failure, as does asking for samples 900 to 1099 out of 1000.
  unsigned char labels[4];
  EXPECT_FALSE(collection_->resource()->ReadPitchmarks(1, 8, 4, marks));
  EXPECT_TRUE(log_.Has("ReadPitchmarks: only 2 out of 4 values read"));
  EXPECT_FALSE(collection_->resource()->ReadVoicedUnvoicedLabels(1, 9, 4, labels));
  EXPECT_TRUE(log_.Has("ReadVoicedUnvoicedLabels: only 1 out of 4 values read"));
  std::vector<int16_t> samples;
  EXPECT_FALSE(collection_->resource()->ReadSamples(1, 900, 200, &samples, &io_));
}

TEST_F(AudioCollectionTest, PitchmarksOutOfOrderAreRefused) {
  recordings_ = {TestRecording("a", 2000, 100, 50)};
  // The encoder accepts these values and loading reads just the index, so the damage surfaces when
  // a unit is read. Start 3 uses pitchmarks 2 to 5, which are 250, 350, 5 and 550; start 6 uses 5
  // to 8, the last of which is past the 2000 samples.
  recordings_[0].pitchmarks[4] = 5;  // before pm(3)
  recordings_[0].pitchmarks[8] = 100000;  // beyond the waveform
  std::string bytes;
  ASSERT_TRUE(EncodeCompositeAudio({3, 0, 0}, recordings_, &bytes));
  file_ = OpenBytes(dir_, "bad.caf", bytes);
  ASSERT_TRUE(caf_.LoadIndex(file_.get()));
  collection_.reset(caf_.NewAudioCollection());
  for (int start : {3, 6}) {
    log_.Reset();
    SetUnit(0, start, -1, 2);
    EXPECT_FALSE(collection_->ReadUnitAudioParam(&unit_)) << start;
    EXPECT_TRUE(log_.Has("out of order or outside its waveform")) << log_.Text();
  }
}

TEST_F(AudioCollectionTest, OtherCodingsAndTheSubMapOfAPath) {
  for (int coding : {2, 6}) {
    SCOPED_TRACE(coding);
    Open(coding);
    SetUnit(0, 10, 1, 3);
    // SetUnit clears the feature map, so the sub-map has to be added after it, and again for each
    // coding.
    TreeMap* path = item_.features().add("path_1");
    for (const char* key : {"filename_id", "start_pm", "num_pm_to_end"}) {
      auto* v = new Val;
      v->SetInt(std::string(key) == "filename_id" ? 0 : std::string(key) == "start_pm" ? 10 : 3);
      path->set_val(key, v);
    }
    unit_.SetSpec(&item_, "path_1");
    // The top level and the sub-map hold the same unit, so the samples alone could not tell which
    // one was used; the pointer can.
    ASSERT_EQ(unit_.specification, path);
    ASSERT_TRUE(collection_->ReadSamplesAndPitchmarks(&unit_, &io_)) << log_.Text();
    // The same WaveIO serves both rounds, so the second one also shows that a read switches it
    // from coding 2 to coding 6.
    EXPECT_EQ(io_.coding_type(), coding);
    EXPECT_EQ(unit_.samples.size(), static_cast<size_t>(Pm(13) - Pm(9) + 1));
    if (coding == 2) ExpectCodedLike(2, Span(0, Pm(9), Pm(13) - Pm(9) + 1), unit_.samples);
  }
}

TEST(CompositeFileCollectionResourceTest, WithoutCompositeAudio) {
  ScopedSonelLog log;
  CompositeFileCollectionResource resource;
  // A resource that was not given a composite audio reports 22050 Hz, unlike an empty
  // CompositeAudio, which reports 16000.
  EXPECT_EQ(resource.sample_rate(), 22050);
  EXPECT_EQ(resource.size(), 0);
  EXPECT_EQ(resource.NameToIndex("a"), -1);
  EXPECT_EQ(resource.IndexToName(0), "");
  EXPECT_EQ(resource.checksum_id(), 0u);
  EXPECT_EQ(resource.GetWave(0), nullptr);
  UnitAudio unit;
  EXPECT_FALSE(resource.ReadUnitAudioHeaderInfo(0, 1, 0, 1, false, &unit));
}

TEST(UnitAudioTest, EnergyConstraints) {
  const std::vector<float> original = {100, -200, 300, -400};
  struct Case {
    const char* what;
    float factor;
    float expected_factor;
  };
  // The limit acts on gains alone. At 1.25 the signal is multiplied by 1 / 1.25 = 0.8 and lands on
  // the original level; at 2.0 the original samples are used; at 0.5 the signal is left as it is.
  const Case cases[] = {{"1.25 times louder is scaled by 0.8", 1.25f, 1.0f},
                        {"twice as loud is replaced", 2.0f, 1.0f},
                        {"quieter stays", 0.5f, 0.5f}};
  for (const Case& c : cases) {
    std::vector<float> modified;
    for (float v : original) modified.push_back(v * c.factor);
    ApplyEnergyAndMaxValueConstraints(original, &modified);
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_NEAR(modified[i], original[i] * c.expected_factor, 1e-3) << c.what;
    }
  }
  // A peak above 32757 is brought down to it.
  std::vector<float> loud = {40000, 0, 0, 0}, same = loud;
  ApplyEnergyAndMaxValueConstraints(same, &loud);
  EXPECT_NEAR(loud[0], 32757.0f, 0.01f);
  // The two waveforms must have equal lengths, here 4 against 1; a mismatch is reported in the
  // log.
  std::vector<float> shorter = {1};
  ScopedSonelLog log;
  ApplyEnergyAndMaxValueConstraints(original, &shorter);
  EXPECT_TRUE(log.Has("Length of original audio (4) != length modified audio (1)"));
}

TEST(UnitAudioTest, WaveformsPhonemesAndCopies) {
  UnitAudio unit;
  // The present sizes, 1 + 2 + 1, decide how the four input values are split, so they must be set
  // before the call. Conversion drops the fraction towards zero: -1.7 becomes -1 and 300.9 becomes
  // 300. Three values do not match the total and are refused.
  unit.leading_extra_samples.resize(1);
  unit.samples.resize(2);
  unit.trailing_extra_samples.resize(1);
  ASSERT_TRUE(DecomposeWaveformToUnitAudio({1.7f, -1.7f, 300.9f, -2.2f}, &unit));
  EXPECT_EQ(unit.leading_extra_samples[0], 1);
  EXPECT_EQ(unit.samples, (std::vector<int16_t>{-1, 300}));
  EXPECT_EQ(unit.trailing_extra_samples[0], -2);
  EXPECT_FALSE(DecomposeWaveformToUnitAudio({1, 2, 3}, &unit));

  std::string phoneme;
  EXPECT_FALSE(ExtractPhonemeFromUnitAudio(unit, true, &phoneme));  // no item
  LinguisticItem item;
  // The name holds two halves joined by a hyphen, and the flag picks the first or the second. A
  // name with three parts is refused.
  item.set("name", "a-b");
  unit.SetSpec(&item, "");
  ASSERT_TRUE(ExtractPhonemeFromUnitAudio(unit, true, &phoneme));
  EXPECT_EQ(phoneme, "a");
  ASSERT_TRUE(ExtractPhonemeFromUnitAudio(unit, false, &phoneme));
  EXPECT_EQ(phoneme, "b");
  item.set("name", "a-b-c");
  EXPECT_FALSE(ExtractPhonemeFromUnitAudio(unit, true, &phoneme));

  unit.pitchmarks = {10, 20, 30};
  unit.time_warper =
      sigmod::TimeWarper::FromSeconds({0.01f, 0.02f, 0.03f}, {0.01f, 0.03f, 0.05f});
  ASSERT_TRUE(unit.time_warper->valid());
  // The copy is made before the original is cleared, so what it still holds afterwards shows that
  // it does not share the original's vectors or time warper.
  std::unique_ptr<UnitAudio> copy(unit.CreateCopy());
  unit.ClearSamplesAndPitchmarks();
  EXPECT_EQ(copy->pitchmarks, (std::vector<int>{10, 20, 30}));
  ASSERT_NE(copy->time_warper, nullptr);
  ASSERT_TRUE(copy->time_warper->valid());
  // The warp interpolates between its points: 0.025 is halfway from 0.02 to 0.03, so it maps
  // halfway from 0.03 to 0.05, to 0.04, and back again.
  EXPECT_NEAR(copy->time_warper->AnalysisToSynthesis(0.025f), 0.04f, 1e-6);
  EXPECT_NEAR(copy->time_warper->SynthesisToAnalysis(0.04f), 0.025f, 1e-6);
  EXPECT_EQ(unit.time_warper, nullptr);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
