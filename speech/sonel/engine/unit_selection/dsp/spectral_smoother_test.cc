/*
 * Checks joint smoothing from the decision about a pair of units, through the envelopes and the
 * corrective filter, to a whole unit queue, using synthetic pulse trains with known formants.
 * Fixture holds the phone classes and the switched-on configuration handed to the smoother by
 * pointer, and TestUnit ties a unit to the name and costs that the decisions depend on. The main
 * smoothing test computes the envelopes on both sides of a join, smooths a copy, then clears the
 * copy's joint before measuring again, because an envelope that is already filled is kept.
 */
#include "speech/sonel/engine/unit_selection/dsp/spectral_smoother.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"

namespace speech {
namespace sonel {
namespace {

using testing::MakePulseTrainUnit;

// The classes overlap on purpose for the decision table: "z" is voiced and a fricative, while "s"
// and "p" are missing from the voiced list.
constexpr char kPhones[] =
    "phone_defs.all { \"a\" \"i\" \"b\" \"p\" \"s\" \"z\" \"m\" } ; "
    "phone_defs.voiced { \"a\" \"i\" \"b\" \"z\" \"m\" } ; "
    "phone_defs.vowel { \"a\" \"i\" } ; phone_defs.stop { \"b\" \"p\" } ; "
    "phone_defs.fricative { \"s\" \"z\" } ; phone_defs.affricate { } ; "
    "phone_defs.nasal { \"m\" } ; word_type () ; features.stress { \"0\" } ;";

// Declare it before the smoother in a test: the smoother receives pointers to these members, and
// locals are destroyed in reverse order.
struct Fixture {
  Fixture() {
    EXPECT_TRUE(TreeMap::StringToTreeMap(kPhones, &phones, nullptr));
    EXPECT_TRUE(attributes.Init(phones));
    EXPECT_TRUE(TreeMap::StringToTreeMap("joint_smoothing.use_spectral_joint_smoothing true ;",
                                         &config, nullptr));
  }
  TreeMap phones, config;
  LinguisticAttributes attributes;
  bool verbose = false;
  int frames = 0;
};

// A voiced unit named `name` with a join and target cost.
struct TestUnit {
  // A negative `join_cost` leaves the key out of the specification, which differs from a stored
  // cost of 0. With the defaults the unit has 3200 samples and 19 pitchmarks, from 160 to 3040 in
  // steps of 160.
  TestUnit(const std::string& name, float formant = 800.0f, float join_cost = 1.0f,
           float target_cost = 1.0f, float seconds = 0.2f) {
    MakePulseTrainUnit(&unit, 100, seconds, 16000, formant);
    // The unit points at members of this same object, so a TestUnit has to stay where it was
    // built.
    unit.specification_item = &item;
    unit.specification = &spec;
    if (!name.empty()) item.set("name", name);
    TreeMap* selected = spec.add("selected");
    if (join_cost >= 0) selected->set_val("join_cost", Val::StringToVal(std::to_string(join_cost)));
    selected->set_val("target_cost", Val::StringToVal(std::to_string(target_cost)));
  }
  // `item` and `spec` come before `unit`, so they are still alive when the unit is destroyed.
  LinguisticItem item;
  TreeMap spec;
  UnitAudio unit;
};

// Each row changes the phone names, the join cost or the voicing, and checks whether the pair is
// smoothed at all, not which side becomes the reference.
TEST(SpectralSmootherTest, PairDecisionTable) {
  Fixture f;
  SpectralSmoother smoother(&f.config, &f.attributes, &f.verbose, &f.frames);
  struct Case {
    const char* what;
    const char* left;
    const char* right;
    float join_cost;
    bool unvoiced_end;
    bool smoothed;
  } cases[] = {
      {"a join inside a vowel", "i-a", "a-i", 1, false, true},
      {"neighbours in the recordings (join cost 0)", "i-a", "a-i", 0, false, false},
      {"no join cost", "i-a", "a-i", -1, false, false},
      {"a name without '-'", "ia", "a-i", 1, false, false},
      {"a join inside an unvoiced fricative", "a-s", "s-a", 1, false, false},
      {"a join inside a voiced fricative", "a-z", "z-a", 1, false, false},
      {"a voiced stop between vowels", "a-b", "b-i", 1, false, true},
      {"a voiced stop after a stop", "p-b", "b-i", 1, false, false},
      {"a voiced stop before a nasal", "a-b", "b-m", 1, false, false},
      {"an unvoiced transition", "i-a", "a-i", 1, true, false},
  };
  for (const Case& c : cases) {
    // The row's join cost goes to the right unit; the left one keeps the default of 1.
    TestUnit a(c.left, 800), b(c.right, 1400, c.join_cost);
    if (c.unvoiced_end) {
      // Voicing is set on every pitchmark and then cleared on the last one. The names and cost
      // equal those of the first row, so the unvoiced end alone turns the result round.
      a.unit.voicing = BitVector(a.unit.pitchmarks.size(), true);
      a.unit.voicing[a.unit.pitchmarks.size() - 1] = false;
    }
    const int decision = smoother.SpectralJointSmoothingDecision(&a.unit, &b.unit);
    EXPECT_EQ(decision != 0, c.smoothed) << c.what;
  }
  // Spectral smoothing off: no flag is set.
  TreeMap off;
  SpectralSmoother quiet(&off, &f.attributes, &f.verbose, &f.frames);
  TestUnit a("i-a"), b("a-i"), c("i-a");
  // Both flags start as true, so the test fails if the call leaves them unwritten.
  bool left = true, right = true;
  quiet.SpectralJointSmoothingDecision({&a.unit, &b.unit, &c.unit}, &left, &right);
  EXPECT_FALSE(left);
  EXPECT_FALSE(right);
}

TEST(SpectralSmootherTest, TargetCostDecidesAnUndecidedPair) {
  Fixture f;
  SpectralSmoother smoother(&f.config, &f.attributes, &f.verbose, &f.frames);
  TestUnit a("i-a", 800, 1, 3.0f), b("a-i", 800, 1, 1.0f);
  // The left unit costs more: the right one is the reference.
  EXPECT_EQ(smoother.JointSmoothingReferenceUnitDecisionFromTargetCost(a.unit, b.unit), 2);
  // Swapping the arguments swaps the answer: the result is the position of the cheaper unit, 1 or
  // 2, not a property of either unit.
  EXPECT_EQ(smoother.JointSmoothingReferenceUnitDecisionFromTargetCost(b.unit, a.unit), 1);
  TestUnit c("i-a");
  // Clearing the specification removes the target cost, and without it the answer is 0, undecided.
  c.spec.Clear();
  EXPECT_EQ(smoother.JointSmoothingReferenceUnitDecisionFromTargetCost(c.unit, b.unit), 0);
}

TEST(SpectralSmootherTest, EnvelopesAreComputedOncePerSide) {
  Fixture f;
  SpectralSmoother smoother(&f.config, &f.attributes, &f.verbose, &f.frames);
  TestUnit a("i-a");
  // The flag picks the side: false fills the end joint and leaves the start joint empty, true
  // fills the start joint.
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(false, &a.unit));
  EXPECT_EQ(a.unit.end_joint.envelope.size(), 512u);
  EXPECT_TRUE(a.unit.start_joint.envelope.empty());
  // A marker value that a second computation would overwrite. Its survival shows that the stored
  // envelope is reused.
  a.unit.end_joint.envelope[0] = 1234.0f;
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(false, &a.unit));
  EXPECT_EQ(a.unit.end_joint.envelope[0], 1234.0f);
}

TEST(SpectralSmootherTest, CorrectiveLogSpectrumOnlyAttenuatesAboveTheBlendBand) {
  // The reference lies 1.0 above the current log spectrum in every bin, so the correction asks for
  // a boost everywhere.
  const std::vector<float> reference(512, 1.0f), current(512, 0.0f);
  std::vector<float> out;
  ASSERT_TRUE(
      SpectralSmoother::ComputeCorrectiveFilterLogSpectrum(reference, current, 16000, false, &out));
  ASSERT_EQ(out.size(), 513u);
  // Bins per Hz: 512 bins over 8000 Hz give 0.064, so 1000 Hz is bin 64 and 6000 Hz is bin 384.
  const float s = 512 / 8000.0f;
  EXPECT_FLOAT_EQ(out[static_cast<int>(1000 * s)], 1.0f);  // full difference
  EXPECT_FLOAT_EQ(out[static_cast<int>(6000 * s)], 0.0f);  // only attenuation
  EXPECT_FLOAT_EQ(out[0], 0.0f);                            // band weight 0
  EXPECT_FLOAT_EQ(out[512], out[511]);
  // Spectra of different lengths, here 512 and 10, are refused.
  EXPECT_FALSE(SpectralSmoother::ComputeCorrectiveFilterLogSpectrum(
      reference, std::vector<float>(10), 16000, false, &out));
  // A flat zero correction is the identity filter.
  std::vector<float> k;
  float gain = 0;
  ASSERT_TRUE(SpectralSmoother::ComputeCorrectiveFilter(current, current, 16000, 40, false, &k,
                                                        &gain));
  EXPECT_NEAR(gain, 1.0f, 1e-3);
  for (float v : k) EXPECT_NEAR(v, 0.0f, 1e-3);
}

// Mean absolute difference of the level-aligned envelopes between 300 Hz
// and 3.5 kHz.
double EnvelopeDistance(const JointDescription& a, const JointDescription& b) {
  // Half the log of the gain ratio turns a power ratio into a log amplitude offset. If b has four
  // times the gain of a, the envelope of a is raised by log 2, about 0.69, so a mere level
  // difference does not count as distance.
  const double d = 0.5 * std::log(b.gain / a.gain);
  const double s = a.envelope.size() / 8000.0;
  double sum = 0;
  int count = 0;
  // With 512 bins this covers bins 19 to 223.
  for (int k = static_cast<int>(300 * s); k < static_cast<int>(3500 * s); ++k) {
    sum += std::fabs(a.envelope[k] + d - b.envelope[k]);
    ++count;
  }
  return sum / count;
}

TEST(SpectralSmootherTest, SmoothingMovesTheEndTowardsTheReferenceAndKeepsTheInterior) {
  Fixture f;
  SpectralSmoother smoother(&f.config, &f.attributes, &f.verbose, &f.frames);
  TestUnit a("i-a", 700), b("a-i", 1100);
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(false, &a.unit));
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(true, &b.unit));
  const double before = EnvelopeDistance(a.unit.end_joint, b.unit.start_joint);
  // Smoothing writes into the copy; the original samples remain for the comparison below.
  std::unique_ptr<UnitAudio> copy(a.unit.CreateCopy());
  // The flags ask for smoothing at the start and at the end. The list holds the previous, current
  // and next unit, with null for the neighbour that is not there.
  ASSERT_TRUE(smoother.ApplySpectralJointSmoothing(false, true, {nullptr, &a.unit, &b.unit},
                                                   copy.get()));
  // Without this reset the envelope from before smoothing could be kept, and the distance would
  // not show the change.
  copy->end_joint = JointDescription();
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(false, copy.get()));
  const double after = EnvelopeDistance(copy->end_joint, b.unit.start_joint);
  EXPECT_LT(after, 0.7 * before) << before << " -> " << after;
  // Before the split only the level ramp (at most |g - 1|) acts.
  const double g = std::sqrt(b.unit.start_joint.gain / a.unit.end_joint.gain);
  // For 3200 samples this is min(2080, 1600) = 1600, the middle pitchmark.
  const int split = std::min(static_cast<int>(0.65 * a.unit.samples.size()),
                             a.unit.mid_frame_centre);
  for (int i = 0; i < split; ++i) {
    // The extra 1 allows for rounding to whole samples.
    ASSERT_LE(std::abs(copy->samples[i] - a.unit.samples[i]),
              std::fabs(g - 1) * std::abs(a.unit.samples[i]) + 1)
        << i;
  }
  // The same unit smoothed at its start towards a previous unit.
  std::unique_ptr<UnitAudio> start(b.unit.CreateCopy());
  ASSERT_TRUE(smoother.ApplySpectralJointSmoothing(true, false, {&a.unit, &b.unit, nullptr},
                                                   start.get()));
  start->start_joint = JointDescription();
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(true, start.get()));
  EXPECT_LT(EnvelopeDistance(a.unit.end_joint, start->start_joint), 0.7 * before);
  // The mirror image of the split above: max(1120, 1600) = 1600, and the samples after it are the
  // ones to be kept.
  const int end_split = std::max(static_cast<int>(0.35 * b.unit.samples.size()),
                                 b.unit.mid_frame_centre);
  const double g2 = std::sqrt(a.unit.end_joint.gain / b.unit.start_joint.gain);
  for (int i = end_split + 1; i < static_cast<int>(b.unit.samples.size()); ++i) {
    ASSERT_LE(std::abs(start->samples[i] - b.unit.samples[i]),
              std::fabs(g2 - 1) * std::abs(b.unit.samples[i]) + 1)
        << i;
  }
}

TEST(SpectralSmootherTest, ShortUnitsAreNeverModified) {
  Fixture f;
  SpectralSmoother smoother(&f.config, &f.attributes, &f.verbose, &f.frames);
  // 0.02 s is 320 samples, which leaves room for a single pitchmark, at 160.
  TestUnit a("i-a", 700, 1, 1, 0.02f), b("a-i", 1100);
  // The end joint is filled by hand, so the call has an envelope to work with on this side too.
  a.unit.end_joint.envelope.assign(512, 0.0f);
  a.unit.end_joint.gain = 1;
  ASSERT_TRUE(smoother.ComputeUnitAudioSpectralEnvelope(true, &b.unit));
  const std::vector<int16_t> before = a.unit.samples;
  // The unit is both input and output here. Leaving it unchanged still counts as success.
  ASSERT_TRUE(smoother.ApplySpectralJointSmoothing(false, true, {nullptr, &a.unit, &b.unit},
                                                   &a.unit));
  EXPECT_EQ(a.unit.samples, before);
}

TEST(SpectralSmootherTest, QueueProcessingSmoothsOnlyWhenAsked) {
  Fixture f;
  for (bool on : {false, true}) {
    TreeMap params;
    ASSERT_TRUE(TreeMap::StringToTreeMap(
        on ? "joint_smoothing.use_spectral_joint_smoothing true ;" : "voicemod () ;", &params,
        nullptr));
    // Both joins of the middle unit lie inside a vowel, "a" on its left and "i" on its right, and
    // the formants differ across them.
    TestUnit a("i-a", 700), b("a-i", 1100), c("i-a", 700);
    ProcessUnitAudio process(&params, &f.attributes, nullptr);
    std::unique_ptr<UnitAudio> out(process.ProcessUnitQueue(false, {&a.unit, &b.unit, &c.unit}));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(process.spectral_left() || process.spectral_right(), on);
    std::vector<int16_t> tapered = b.unit.samples;
    // Without smoothing the queue is expected to do no more than taper the ends, so the expected
    // samples are made with the same taper.
    TaperEnds(b.unit.first_frame_centre, b.unit.last_frame_centre, &tapered);
    EXPECT_EQ(out->samples == tapered, !on);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
