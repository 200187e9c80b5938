/*
 * Checks the preparation of a unit's audio with synthetic pulse trains of chosen pitch and length,
 * so that results can be compared with numbers worked out by hand. Params turns text into the
 * parameter map, SetFloats attaches a factor track to a map, and TestUnit ties a unit to its own
 * specification item and path values. The tests then run a whole unit or queue, or one smoothing
 * step or command on its own, and look at the samples, pitchmarks and voicing that come out.
 * PauseUnit swaps the pulse train for evenly marked constant samples.
 */
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"

namespace speech {
namespace sonel {
namespace {

using testing::MakePulseTrainUnit;
using testing::MeasureF0;

// A text that does not parse is reported together with its wording, but the expectation is not
// fatal, so the caller still gets a map.
std::unique_ptr<TreeMap> Params(const std::string& text) {
  std::unique_ptr<TreeMap> map(new TreeMap);
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map.get(), nullptr)) << text;
  return map;
}

void SetFloats(TreeMap* map, const std::string& key, const std::vector<float>& values) {
  map->set_val(key, new Val(Val::FLOAT_LIST, new std::vector<float>(values)));
}

// A pulse-train unit with its own specification item and path map.
struct TestUnit {
  // The unit keeps the addresses of the item and spec beside it, so a TestUnit has to stay where
  // it was built; a copied unit would still point into the first object. Both are declared before
  // the unit and so are destroyed after it.
  explicit TestUnit(float f0 = 100.0f, float seconds = 0.3f) {
    MakePulseTrainUnit(&unit, f0, seconds);
    unit.specification_item = &item;
    unit.specification = &spec;
    item.set("name", "a-a");
  }
  LinguisticItem item;
  TreeMap spec;
  UnitAudio unit;
};

TEST(ProcessUnitAudioTest, WithoutModificationTheEndsAreTapered) {
  TestUnit t;
  const std::vector<int16_t> before = t.unit.samples;
  std::unique_ptr<TreeMap> params = Params("voicemod.output_diagnostics false ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  ASSERT_TRUE(process.ProcessSingleUnit(false, &t.unit));
  const int n = t.unit.first_frame_centre, a = t.unit.last_frame_centre;
  const int s = static_cast<int>(before.size());
  // The taper is recomputed from the saved samples: i / n below the first frame centre and (s - i)
  // / (s - a) after the last one. The first sample becomes 0, while the last keeps the share 1 /
  // (s - a). The casts cut towards zero, so the comparison is exact.
  for (int i = 0; i < s; ++i) {
    int expected = before[i];
    if (i < n) expected = static_cast<int16_t>(before[i] * static_cast<float>(i) / n);
    if (i > a) expected = static_cast<int16_t>(before[i] * static_cast<float>(s - i) / (s - a));
    ASSERT_EQ(t.unit.samples[i], expected) << i;
  }
  EXPECT_EQ(t.unit.samples[0], 0);
}

TEST(ProcessUnitAudioTest, VoicemodFactorsOfTheItemReachPsola) {
  TestUnit t(100, 0.5f);
  const size_t length = t.unit.samples.size();
  TreeMap* factors = t.item.features().add("voicemod_factors");
  // A hundred values at 5 ms each span the 0.5 s unit. A factor of 1.5 takes 100 Hz to 150 Hz,
  // checked to 3 %, while the length has to stay within 3 % because no duration factor is given.
  SetFloats(factors, "f0", std::vector<float>(100, 1.5f));
  std::unique_ptr<TreeMap> params = Params("voicemod.frequency_warping_factor 1.0 ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  ASSERT_TRUE(process.ProcessSingleUnit(true, &t.unit));
  EXPECT_NEAR(MeasureF0(t.unit.samples, 1000, 7000, 16000), 150, 4.5);
  EXPECT_NEAR(static_cast<double>(t.unit.samples.size()), length, 0.03 * length);
}

TEST(ProcessUnitAudioTest, BadFactorsLeaveTheUnitTapered) {
  TestUnit t;
  TreeMap* factors = t.item.features().add("voicemod_factors");
  // The value 20 lies above the upper factor limit of 10 in Psola, so the modification fails. That
  // is not a failed command: the call still returns true, the length stays and the ends are
  // tapered.
  SetFloats(factors, "dur", {1.0f, 20.0f});
  const size_t length = t.unit.samples.size();
  std::unique_ptr<TreeMap> params = Params("voicemod.output_diagnostics false ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  ASSERT_TRUE(process.ProcessSingleUnit(true, &t.unit));
  EXPECT_EQ(t.unit.samples.size(), length);
  EXPECT_EQ(t.unit.samples[0], 0);
}

TEST(ProcessUnitAudioTest, DurationDecisionIsOneSided) {
  std::unique_ptr<TreeMap> params = Params(
      "joint_smoothing.use_prosodic_joint_smoothing true ; "
      "joint_smoothing.use_duration_joint_smoothing true ;");
  struct Case {
    const char* what;
    float previous_right, current_left;
    bool left;
  } cases[] = {
      {"a longer earlier side is smoothed", 40, 20, true},
      {"a longer later side is not", 20, 40, false},
      {"a small difference is not", 25, 20, false},
  };
  // The next slot is null in each case, so the right decision has to come out false. On the left,
  // 40 against 20 is smoothed, 25 against 20 is too close, and 20 against 40 differs in the
  // direction that is left alone.
  for (const Case& c : cases) {
    TestUnit previous, current;
    previous.spec.set_val("val_duration_right",
                          Val::StringToVal(std::to_string(c.previous_right)));
    current.spec.set_val("val_duration_left", Val::StringToVal(std::to_string(c.current_left)));
    ProcessUnitAudio process(params.get(), nullptr, nullptr);
    bool left = false, right = false;
    process.DurationJointSmoothingDecision({&previous.unit, &current.unit, nullptr}, &left,
                                           &right);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_FALSE(right) << c.what;
  }
  // Off unless both flags are set.
  std::unique_ptr<TreeMap> off = Params("joint_smoothing.use_prosodic_joint_smoothing true ;");
  TestUnit previous, current;
  previous.spec.set_val("val_duration_right", Val::StringToVal("40.0"));
  current.spec.set_val("val_duration_left", Val::StringToVal("20.0"));
  ProcessUnitAudio process(off.get(), nullptr, nullptr);
  // Both flags start as true here, so the test also shows that the decision writes false and does
  // not merely leave its outputs alone.
  bool left = true, right = true;
  process.DurationJointSmoothingDecision({&previous.unit, &current.unit, nullptr}, &left, &right);
  EXPECT_FALSE(left);
  EXPECT_FALSE(right);
}

TEST(ProcessUnitAudioTest, ReliablePitchmarksCases) {
  struct Case {
    const char* what;
    std::vector<int> marks;
    std::string voicing;
    bool start, end;
  } cases[] = {
      {"steady and voiced", {100, 200, 300, 400, 500, 600}, "111111", true, true},
      {"an unvoiced start", {100, 200, 300, 400, 500, 600}, "011111", false, true},
      {"an unvoiced end", {100, 200, 300, 400, 500, 600}, "111110", true, false},
      {"a jump of 1.3 at the start", {100, 200, 330, 430, 530, 630}, "111111", false, true},
  };
  // The 101 samples after the last mark make the closing stretch 100 long, like the steady
  // periods. In the last case marks 100, 200 and 330 give periods of 100 and 130, a ratio of
  // exactly 1.3, which is not below the limit.
  for (const Case& c : cases) {
    UnitAudio unit;
    unit.samples.assign(c.marks.back() + 101, 0);
    unit.pitchmarks = c.marks;
    unit.voicing = BitVector(c.voicing);
    EXPECT_EQ(ProcessUnitAudio::DetectReliablePitchmarkPerturbation(&unit, true), c.start)
        << c.what;
    EXPECT_EQ(ProcessUnitAudio::DetectReliablePitchmarkPerturbation(&unit, false), c.end)
        << c.what;
  }
  EXPECT_FALSE(ProcessUnitAudio::DetectReliablePitchmarkPerturbation(nullptr, true));
}

TEST(ProcessUnitAudioTest, SmoothingFactorsStayWithinTheirBounds) {
  std::unique_ptr<TreeMap> params = Params("voicemod.output_diagnostics false ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  TestUnit previous(60), current(300), next(60);
  previous.spec.set_val("val_f0_last", Val::StringToVal("60.0"));
  current.spec.set_val("val_f0_first", Val::StringToVal("300.0"));
  current.spec.set_val("val_f0_last", Val::StringToVal("300.0"));
  next.spec.set_val("val_f0_first", Val::StringToVal("60.0"));
  previous.unit.mid_frame_centre = 10;  // a long second half
  const std::vector<UnitAudio*> queue = {&previous.unit, &current.unit, &next.unit};
  // Starting from ones, the vectors hold the smoothing curves themselves after the calls. Sixty
  // values cover the 0.3 s unit, and 300 Hz between neighbours at 60 Hz asks for a far larger move
  // than the bounds of 0.75 and 1.25 let through.
  std::vector<float> f0(60, 1.0f), dur(60, 1.0f);
  process.ApplyPitchJointSmoothingStrategy(queue, true, true, &f0);
  process.ApplyDurationJointSmoothingStrategy(queue, true, true, &dur);
  for (float v : f0) {
    EXPECT_GE(v, 0.75f);
    EXPECT_LE(v, 1.25f);
  }
  for (float v : dur) {
    EXPECT_GE(v, 0.7f);
    EXPECT_LE(v, 1.3f);
  }
  // Moved down towards the low neighbours at both ends, clamped there.
  EXPECT_FLOAT_EQ(f0.front(), 0.75f);
  // The last of the 60 values stands at 0.295 s, shortly before the join, and is checked only for
  // its direction.
  EXPECT_LT(f0.back(), 1.0f);
}

TEST(ProcessUnitAudioTest, QueueOfThreeWithSmoothingOnAndOff) {
  const char* on_text =
      "joint_smoothing.use_prosodic_joint_smoothing true ; "
      "joint_smoothing.use_pitch_joint_smoothing true ;";
  for (bool on : {false, true}) {
    TestUnit previous(120), current(100), next(120);
    previous.spec.set_val("val_f0_last", Val::StringToVal("150.0"));
    current.spec.set_val("val_f0_first", Val::StringToVal("100.0"));
    current.spec.set_val("val_f0_last", Val::StringToVal("100.0"));
    next.spec.set_val("val_f0_first", Val::StringToVal("150.0"));
    const std::vector<int16_t> original = current.unit.samples;
    std::unique_ptr<TreeMap> params = Params(on ? on_text : "voicemod.output_diagnostics false ;");
    ProcessUnitAudio process(params.get(), nullptr, nullptr);
    // Starting from false, ok shows that the call reports success itself. Voice modification is
    // off in both rounds, so any new pitchmarks come from joint smoothing alone.
    bool ok = false;
    std::unique_ptr<UnitAudio> out(
        process.ProcessUnitQueue(false, {&previous.unit, &current.unit, &next.unit}, &ok));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(current.unit.samples, original) << "the queue's units are not changed";
    EXPECT_EQ(process.pitch_left(), on);
    EXPECT_EQ(process.pitch_right(), on);
    if (on) {
      // Raised towards the neighbours at both joins: more pitchmarks.
      EXPECT_GT(out->pitchmarks.size(), current.unit.pitchmarks.size());
    } else {
      std::vector<int16_t> tapered = original;
      TaperEnds(current.unit.first_frame_centre, current.unit.last_frame_centre, &tapered);
      EXPECT_EQ(out->pitchmarks, current.unit.pitchmarks);
      EXPECT_EQ(out->samples, tapered);
    }
  }
  std::unique_ptr<TreeMap> params = Params("voicemod.output_diagnostics false ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  TestUnit t;
  // A queue of two and a queue with an empty middle slot both give null, as there is no current
  // unit to copy.
  EXPECT_EQ(process.ProcessUnitQueue(false, {&t.unit, &t.unit}), nullptr);
  EXPECT_EQ(process.ProcessUnitQueue(false, {&t.unit, nullptr, &t.unit}), nullptr);
}

TEST(ProcessUnitAudioTest, CommandsReachTheUnit) {
  std::unique_ptr<TreeMap> params = Params("voicemod.output_diagnostics false ;");
  ProcessUnitAudio process(params.get(), nullptr, nullptr);
  {
    TestUnit t;
    t.item.features().add("voicemod_command")->add("mute");
    ASSERT_TRUE(process.ProcessSingleUnit(false, &t.unit));
    for (int16_t v : t.unit.samples) ASSERT_EQ(v, 0);
  }
  {
    // No clips in this build: the command fails, and so does the queue.
    TestUnit t;
    t.item.features().add("voicemod_command")->set_val("audioclip", new Val(std::string("x.wav")));
    EXPECT_FALSE(process.ProcessSingleUnit(false, &t.unit));
    // The queue call reports the same failure through ok, yet still returns a copy that the caller
    // has to delete. Both outer slots are null here, which is allowed.
    TestUnit u;
    u.item.features().add("voicemod_command")->set_val("audioclip", new Val(std::string("x.wav")));
    bool ok = true;
    std::unique_ptr<UnitAudio> out(process.ProcessUnitQueue(false, {nullptr, &u.unit, nullptr}, &ok));
    EXPECT_NE(out, nullptr);
    EXPECT_FALSE(ok);
  }
}

// A pause unit: silence with pitchmarks every 10 ms, its middle at 0.1 s.
struct PauseUnit : TestUnit {
  // At 16000 Hz the 3200 samples last 0.2 s, with 19 unvoiced marks from 159 to 3039. The samples
  // are 100, not 0, so that a 0 at the end of a lengthened pause can be told from the old content.
  PauseUnit() {
    unit.samples.assign(3200, 100);
    unit.pitchmarks.clear();
    for (int p = 159; p < 3100; p += 160) unit.pitchmarks.push_back(p);
    unit.voicing = BitVector(unit.pitchmarks.size(), false);
    unit.mid_frame_centre = 1600;
  }
  // A side of 0 leaves its key out of the command, and that half of the pause then keeps its
  // length.
  bool Pause(float left, float right) {
    TreeMap command;
    TreeMap* pause = command.add("pause_duration");
    if (left > 0) pause->set_val("left", Val::StringToVal(std::to_string(left)));
    if (right > 0) pause->set_val("right", Val::StringToVal(std::to_string(right)));
    return ApplyVoicemodCommand(command, &unit);
  }
};

TEST(ProcessUnitAudioTest, PauseCommandCases) {
  {
    PauseUnit p;
    EXPECT_FALSE(p.Pause(0.002f, 0)) << "32 samples are below the 80-sample minimum";
  }
  {
    PauseUnit p;
    ASSERT_TRUE(p.Pause(0.3f, 0));  // lengthen the left half to 4800 samples
    EXPECT_EQ(p.unit.mid_frame_centre, 4800);
    EXPECT_EQ(p.unit.samples.size(), 3200u + 3200u);
    // New unvoiced pitchmarks every 10 ms at w - 1, 2w - 1, ... in front.
    const int first_old = 159 + 3200;
    // The left half grows from 1600 to 4800 samples, so old marks move by 3200 and the first of
    // them lands on 3359. Then k = (3359 - 160) / 160 = 19 by integer division: new marks run from
    // 159 to 3039 and the old ones follow from index 19.
    const int k = (first_old - 160) / 160;
    ASSERT_GE(p.unit.pitchmarks.size(), static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
      EXPECT_EQ(p.unit.pitchmarks[i], (i + 1) * 160 - 1);
      EXPECT_FALSE(p.unit.voicing.test(i));
    }
    EXPECT_EQ(p.unit.pitchmarks[k], first_old);
    EXPECT_EQ(p.unit.first_frame_centre, p.unit.pitchmarks.front());
    EXPECT_EQ(p.unit.unit_duration, 6400 - p.unit.first_frame_centre);
    EXPECT_EQ(p.unit.voicing.size(), p.unit.pitchmarks.size());
  }
  {
    PauseUnit p;
    // At 16000 Hz, 0.05 s is 800 samples and 0.02 s is 320, so 1120 remain. Marks closer than 160
    // samples to either new end must be gone, and their voicing bits with them.
    ASSERT_TRUE(p.Pause(0.05f, 0.02f));  // shorten both halves
    EXPECT_EQ(p.unit.mid_frame_centre, 800);
    EXPECT_EQ(p.unit.samples.size(), 800u + 320u);
    for (int m : p.unit.pitchmarks) {
      EXPECT_GE(m, 160);
      EXPECT_LE(m, 1120 - 160);
    }
    EXPECT_EQ(p.unit.last_frame_end, 1119);
    EXPECT_EQ(p.unit.voicing.size(), p.unit.pitchmarks.size());
  }
  {
    PauseUnit p;
    ASSERT_TRUE(p.Pause(0, 0.3f));  // lengthen the right half
    EXPECT_EQ(p.unit.samples.size(), 1600u + 4800u);
    EXPECT_EQ(p.unit.samples.back(), 0);
    // With 6400 samples the last mark has to lie between 6079 and 6239, both excluded, so the 10
    // ms spacing is carried on close to the new end.
    EXPECT_LT(p.unit.pitchmarks.back(), 6400 - 160 - 1);
    EXPECT_GT(p.unit.pitchmarks.back(), 6400 - 2 * 160 - 1);
  }
}

TEST(ProcessUnitAudioTest, VectorOperationCases) {
  std::vector<int> v = {1, 2, 3};
  EXPECT_TRUE(PopFront(0, &v));
  EXPECT_FALSE(PopFront(-1, &v));
  // Removing all three elements is refused, because PopFront has to leave at least one.
  EXPECT_FALSE(PopFront(3, &v));
  EXPECT_TRUE(PopFront(2, &v));
  EXPECT_EQ(v, std::vector<int>({3}));
  EXPECT_FALSE(PushFront(0, -1, &v));
  EXPECT_TRUE(PushFront(7, 2, &v));
  EXPECT_EQ(v, std::vector<int>({7, 7, 3}));
  BitVector bits("101");
  EXPECT_TRUE(PushFront(false, 2, &bits));
  EXPECT_EQ(bits.ToString(), "00101");
  EXPECT_TRUE(PopFront(3, &bits));
  EXPECT_EQ(bits.ToString(), "01");
  std::vector<int16_t> s(5, 100);
  EXPECT_TRUE(sigmod::ApplyFadeOut(1, 4, &s));
  // The ramp covers indices 1 to 4: the shares 3/3, 2/3, 1/3 and 0 of 100 give 100, 66, 33 and 0
  // after truncation, and index 0 is outside it. An end of 5 would be past the last sample, and
  // equal start and end would divide by zero.
  EXPECT_EQ(s, std::vector<int16_t>({100, 100, 66, 33, 0}));
  EXPECT_FALSE(sigmod::ApplyFadeOut(-1, 4, &s));
  EXPECT_FALSE(sigmod::ApplyFadeOut(1, 5, &s));
  EXPECT_FALSE(sigmod::ApplyFadeOut(3, 3, &s));
  EXPECT_TRUE(sigmod::IsVectorWithinBounds({0.5f, 1.0f}, 0.5f, 1.0f));
  EXPECT_FALSE(sigmod::IsVectorWithinBounds({0.5f, std::nanf("")}, 0.0f, 1.0f));
  EXPECT_TRUE(sigmod::Exists({1, 2}, 2));
  EXPECT_FALSE(sigmod::Exists({1, 2}, 3));
  TreeMap factors;
  SetFloats(&factors, "f0", {2.0f, 3.0f});
  std::vector<float> f0(4, 1.0f);
  ModulateModificationFactorsWithVoiceModFactors(factors, "f0", &f0);
  // The two values multiply the first two factors, and the last one, 3, serves for the rest. The
  // missing "dur" key afterwards changes nothing.
  EXPECT_EQ(f0, std::vector<float>({2.0f, 3.0f, 3.0f, 3.0f}));
  ModulateModificationFactorsWithVoiceModFactors(factors, "dur", &f0);
  EXPECT_EQ(f0, std::vector<float>({2.0f, 3.0f, 3.0f, 3.0f}));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
