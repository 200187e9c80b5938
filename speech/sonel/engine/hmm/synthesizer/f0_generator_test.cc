// Tests of the F0 generation with prosody control: control types, model
// F0, copycat targets with margins and mixing, and F0 emphasis.
#include "speech/sonel/engine/hmm/synthesizer/f0_generator.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/val.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

void SetNumber(TreeMap* map, const std::string& key, float value) {
  Val* val = new Val();
  val->SetFloat(value);
  map->set_val(key, val);
}

void SetFlag(TreeMap* map, const std::string& key) {
  Val* val = new Val();
  val->SetBool(true);
  map->set_val(key, val);
}

// An utterance of segments with the given frame counts, one model each,
// and a log-F0 stream of one row per frame.
class F0Fixture {
 public:
  void AddSegment(const std::string& name, uint32_t frames, int copycat_type) {
    LinguisticItem* item = utterance_.specifications()->Append();
    item->set("name", name);
    auto* model = new MultiSpaceModel(1, &params_, nullptr);
    model->set_copycat_type(static_cast<ProsodyControlType>(copycat_type));
    float carry = 0;
    model->set_total_dur(static_cast<float>(frames), 0, nullptr, &carry);
    models_.models.push_back(model);
    num_frames_ += static_cast<int>(frames);
  }
  LinguisticItem* segment(int i) { return utterance_.specifications()->GetNth(i); }

  // Every frame voiced at `hz` (the stream holds one row per frame).
  void SetModelF0(float hz) {
    voiced_.resize(static_cast<uint32_t>(num_frames_), true);
    log_f0_.assign(num_frames_, std::log(hz));
    stream_.parameters = log_f0_.data();
    stream_.parameter_stride = 1;
    stream_.num_frames = num_frames_;
    stream_.static_size = 1;
  }

  bool Generate(const TreeMap* prosody, std::vector<float>* f0) {
    return GenerateF0WithProsody(params_, utterance_, models_, stream_, voiced_, num_frames_,
                                 prosody, true, f0);
  }

  SynthParams params_;
  LinguisticUtterance utterance_;
  UtteranceHmm models_;
  BitVector voiced_;
  std::vector<float> log_f0_;
  MlParameterStream stream_;
  int num_frames_ = 0;
};

TEST(GetProsodyControlTypeTest, MorphFlagsAndSilences) {
  struct Case {
    const char* name;
    bool has_morph, f0, duration;
    int type;
  };
  const Case cases[] = {
      {"a", false, false, false, 0}, {"a", true, false, false, 0}, {"a", true, true, false, 1},
      {"a", true, false, true, 2},   {"a", true, true, true, 3},   {"sil", true, true, true, 2},
      {"sil", true, true, false, 0}, {"sil", true, false, true, 2},
  };
  for (const Case& c : cases) {
    LinguisticItem item;
    item.set("name", c.name);
    if (c.has_morph) {
      TreeMap* morph = item.features().add("morph");
      if (c.f0) SetFlag(morph, "f0");
      if (c.duration) SetFlag(morph, "duration");
    }
    EXPECT_EQ(GetProsodyControlType(item), c.type)
        << c.name << " f0 " << c.f0 << " duration " << c.duration;
  }
}

TEST(GenerateF0WithProsodyTest, ModelF0WithoutCopycat) {
  F0Fixture fixture;
  fixture.AddSegment("a", 4, 0);
  fixture.params_.multiply_f0 = 2;
  fixture.params_.add_f0 = 10;
  fixture.voiced_.resize(4, false);
  fixture.voiced_.set(1);
  fixture.voiced_.set(3);
  // A stream of voiced rows only: rows 0 and 1 belong to frames 1 and 3.
  std::vector<float> rows = {std::log(100.0f), std::log(150.0f)};
  fixture.stream_.parameters = rows.data();
  fixture.stream_.parameter_stride = 1;
  std::vector<float> f0;
  TreeMap prosody;  // no "copycat"
  ASSERT_TRUE(GenerateF0WithProsody(fixture.params_, fixture.utterance_, fixture.models_,
                                    fixture.stream_, fixture.voiced_, 4, &prosody, false, &f0));
  ASSERT_EQ(f0.size(), 4u);
  EXPECT_FLOAT_EQ(f0[0], 0);
  EXPECT_NEAR(f0[1], 210, 1e-3);
  EXPECT_FLOAT_EQ(f0[2], 0);
  EXPECT_NEAR(f0[3], 310, 1e-3);
}

TEST(GenerateF0WithProsodyTest, CopycatWithoutKnotsTargetsFiftyInsideTheMargins) {
  F0Fixture fixture;  // 16000 Hz, 80 samples: a margin of 7 frames
  fixture.AddSegment("a", 30, 0);
  fixture.SetModelF0(40);  // below 50 Hz: no knots
  TreeMap prosody;
  SetFlag(&prosody, "copycat");
  std::vector<float> f0;
  ASSERT_TRUE(fixture.Generate(&prosody, &f0));
  ASSERT_EQ(f0.size(), 30u);
  for (int k = 0; k < 30; ++k) {
    EXPECT_NEAR(f0[k], k >= 7 && k <= 23 ? 50.0f : 0.0f, 1e-3) << k;
  }
}

TEST(GenerateF0WithProsodyTest, CopycatTargetsInterpolateAndMix) {
  F0Fixture fixture;
  fixture.AddSegment("a", 60, 1);
  fixture.SetModelF0(100);
  TreeMap* uf = fixture.segment(0)->features().add("uf");
  SetNumber(uf, "val_f0_first", 100);  // frame 10
  SetNumber(uf, "val_f0_mid", 40);     // below 50: absent
  SetNumber(uf, "val_f0_last", 200);   // frame 50
  TreeMap prosody;
  SetFlag(&prosody, "copycat");
  std::vector<float> f0;
  ASSERT_TRUE(fixture.Generate(&prosody, &f0));
  EXPECT_FLOAT_EQ(f0[6], 0);                    // inside the margin
  EXPECT_NEAR(f0[8], 95, 1e-3);                 // extended before the first knot
  EXPECT_NEAR(f0[30], 150, 1e-3);
  EXPECT_NEAR(f0[53], 207.5, 1e-3);             // extended after the last knot
  EXPECT_FLOAT_EQ(f0[54], 0);                   // beyond N - margin

  // No mixing at all gives the model F0.
  SetNumber(&prosody, "f0_alpha_e", 0);
  SetNumber(&prosody, "f0_alpha_m", 0);
  ASSERT_TRUE(fixture.Generate(&prosody, &f0));
  for (int k = 0; k < 60; ++k) EXPECT_NEAR(f0[k], 100, 1e-3) << k;

  // The level of the target with the model's excursions: the target's mean
  // over the voiced frames, zeros of the margins included.
  SetNumber(&prosody, "f0_alpha_m", 1);
  ASSERT_TRUE(fixture.Generate(&prosody, &f0));
  for (int k = 1; k < 60; ++k) EXPECT_NEAR(f0[k], f0[0], 1e-3) << k;

  SetNumber(&prosody, "f0_alpha_m", 1.5f);
  ScopedSonelLog log;
  std::vector<float> untouched = {1, 2};
  EXPECT_FALSE(fixture.Generate(&prosody, &untouched));
  EXPECT_TRUE(log.Has("HMM f0 generator: Incorrect values of '0 <= alpha <= 1'"));
  EXPECT_EQ(untouched, (std::vector<float>{1, 2}));
}

// The copycat F0 window by window is the whole sentence's: segments with
// targets, without (model F0 knots, a voiceless pause) and the ends (the
// curve extended past the first and the last knot), for windows of several
// sizes, the model F0 known everywhere; and a window whose model F0 is known
// only as far as its next knot.
TEST(CopycatTargetF0Test, WindowsGiveTheWholeSentencesF0) {
  F0Fixture fixture;
  const int types[] = {1, 0, 3, 1, 0, 1, 3, 1};
  const uint32_t lengths[] = {30, 12, 25, 40, 20, 18, 33, 60};
  for (int i = 0; i < 8; ++i) fixture.AddSegment(i == 4 ? "pau" : "a", lengths[i], types[i]);
  fixture.SetModelF0(120);
  for (int i = 0; i < 8; ++i) {
    TreeMap* uf = fixture.segment(i)->features().add("uf");
    SetNumber(uf, "val_f0_first", 150.0f + 10 * i);
    // Below 50: absent (the last segment's curve extends its first two
    // knots' line past its first target).
    SetNumber(uf, "val_f0_mid", i == 3 || i == 7 ? 30.0f : 190.0f - 5 * i);
    SetNumber(uf, "val_f0_last", i == 7 ? 30.0f : 170.0f + 3 * i);
  }
  // The pause is voiceless.
  for (int k = 30 + 12 + 25 + 40; k < 30 + 12 + 25 + 40 + 20; ++k) {
    fixture.voiced_[static_cast<uint32_t>(k)] = false;
  }
  TreeMap prosody;
  SetFlag(&prosody, "copycat");
  ASSERT_TRUE(CopycatTargetsNeeded(fixture.models_, &prosody));
  ASSERT_FALSE(F0NeedsWholeSentence(fixture.utterance_, fixture.models_, &prosody));
  std::vector<float> whole;
  ASSERT_TRUE(fixture.Generate(&prosody, &whole));
  const int n = fixture.num_frames_;
  for (int window : {1, 7, 40, 100, n}) {
    SCOPED_TRACE(window);
    std::vector<float> f0(n, -1.0f);
    for (int begin = 0; begin < n; begin += window) {
      CopycatTargetF0(fixture.params_, fixture.utterance_, fixture.models_, fixture.stream_,
                      fixture.voiced_, true, n, begin, std::min(n, begin + window), n, &f0);
    }
    for (int k = 0; k < n; ++k) ASSERT_NEAR(f0[k], whole[k], 1e-3) << k;
  }
  // Frames 0 .. 29 with the model F0 known to the end of the second
  // segment (frame 42), whose model F0 gives the next knot.
  std::vector<float> f0(n, -1.0f);
  CopycatTargetF0(fixture.params_, fixture.utterance_, fixture.models_, fixture.stream_,
                  fixture.voiced_, true, n, 0, 30, 42, &f0);
  for (int k = 0; k < 30; ++k) ASSERT_NEAR(f0[k], whole[k], 1e-3) << k;

  TreeMap plain;
  EXPECT_FALSE(CopycatTargetsNeeded(fixture.models_, &plain));
}

TEST(F0EmphasisTest, WeightsAreLinearBetweenCentresAndNeverBelowOne) {
  F0Fixture fixture;
  fixture.AddSegment("a", 10, 0);  // no "uf": 1.0 at frame 5
  fixture.AddSegment("b", 10, 0);  // factor 2 at frame 15, the span opens
  fixture.AddSegment("c", 10, 0);  // factor 0.5 at frame 25, the span closes
  TreeMap* emphasis = fixture.segment(1)->features().add("uf")->add("f0emph");
  SetNumber(emphasis, "factor", 2);
  SetFlag(emphasis, "start_word");
  emphasis = fixture.segment(2)->features().add("uf")->add("f0emph");
  SetNumber(emphasis, "factor", 0.5f);
  SetFlag(emphasis, "end_word");
  std::vector<float> f0(30, 100.0f);
  F0Emphasis(fixture.utterance_, fixture.models_, &f0);
  EXPECT_NEAR(f0[0], 100, 1e-3);
  EXPECT_NEAR(f0[5], 100, 1e-3);
  EXPECT_NEAR(f0[10], 150, 1e-3);
  EXPECT_NEAR(f0[15], 200, 1e-3);
  EXPECT_NEAR(f0[20], 125, 1e-3);
  EXPECT_NEAR(f0[25], 100, 1e-3);  // 0.5 is raised to 1
  EXPECT_NEAR(f0[29], 100, 1e-3);

  // One frame: the first and the last knot coincide.
  std::vector<float> one(1, 80.0f);
  UtteranceHmm none;
  F0Emphasis(LinguisticUtterance(), none, &one);
  EXPECT_FLOAT_EQ(one[0], 80.0f);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
