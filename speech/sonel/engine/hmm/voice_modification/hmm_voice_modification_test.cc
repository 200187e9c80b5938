// Tests of the voice modification of HMM models: pauses, duration and F0
// factors, limits and the consistency checks.
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;
using ::speech::sonel::testing_util::UtteranceBuilder;

// Two tokens "ab" and "cd" of one word each, one specification per
// phoneme, and one 3-state model of 2 + 3 + 5 frames per specification
// (16000 Hz, 80-sample frames).
struct Markup {
  Markup() {
    UtteranceBuilder(&utterance_).Simple("p", {"ab", "cd"}, true);
    for (int i = 0; i < 4; ++i) {
      auto* model = new MultiSpaceModel(3, &params_, nullptr);
      const uint32_t durations[] = {2, 3, 5};
      for (uint32_t s = 0; s < 3; ++s) {
        model->mutable_state(s)->duration = durations[s];
        model->mutable_state(s)->duration_pdf = 7;
      }
      float carry = 0;
      model->set_total_dur(10.0f, 7, nullptr, &carry);
      models_.models.push_back(model);
      models_.total_states += 3;
      models_.total_frames += 10;
    }
  }

  LinguisticItem* token(int i) { return utterance_.tokens()->GetNth(i); }
  LinguisticItem* word(int i) { return utterance_.words()->GetNth(i); }
  void SetFactor(int token_index, const std::string& key, float value) {
    TreeMap* word_map = token(token_index)->features().add("voicemod")->add("word");
    word_map->set_val(key, new Val(Val::FLOAT_LIST, new std::vector<float>{value}));
  }
  std::vector<uint32_t> Totals() const {
    std::vector<uint32_t> out;
    for (const MultiSpaceModel* model : models_.models) out.push_back(model->total_dur());
    return out;
  }

  SynthParams params_;
  LinguisticUtterance utterance_;
  UtteranceHmm models_;
};

class VoiceModificationTest : public ::testing::Test, public Markup {};

TEST_F(VoiceModificationTest, NoMarkupChangesNothing) {
  HmmVoiceModification modification(utterance_, params_, &models_);
  ASSERT_TRUE(modification.Init());
  EXPECT_FALSE(modification.active());
  ASSERT_TRUE(modification.ModifyDurations());
  EXPECT_EQ(Totals(), (std::vector<uint32_t>{10, 10, 10, 10}));
  EXPECT_EQ(models_.total_frames, 40u);
  BitVector voiced(40, true);
  std::vector<std::vector<OneDimPdf>> pdfs(40, {{5.0f, 1.0f}});
  ASSERT_TRUE(modification.ModifyF0(voiced, &pdfs));
  for (const auto& pdf : pdfs) EXPECT_FLOAT_EQ(pdf[0].mean, 5.0f);
}

TEST_F(VoiceModificationTest, PausesSetTheWordsModels) {
  struct Case {
    Val::Type type;
    float seconds;
    uint32_t frames;  // per model of the first word
  };
  const Case cases[] = {
      {Val::FLOAT, 0.5f, 100}, {Val::INT, 30, 4000}, {Val::FLOAT, 0, 10}, {Val::FLOAT, -1, 10}};
  for (const Case& c : cases) {
    Markup fixture;
    Val* pause = new Val();
    if (c.type == Val::INT) {
      pause->SetInt(static_cast<int64_t>(c.seconds));
    } else {
      pause->SetFloat(c.seconds);
    }
    fixture.word(0)->set_val("pause", pause);
    HmmVoiceModification modification(fixture.utterance_, fixture.params_, &fixture.models_);
    ASSERT_TRUE(modification.Init());
    EXPECT_TRUE(modification.active());
    ASSERT_TRUE(modification.ModifyDurations());
    EXPECT_EQ(fixture.Totals(), (std::vector<uint32_t>{c.frames, c.frames, 10, 10})) << c.seconds;
    EXPECT_EQ(fixture.models_.total_frames, 2 * c.frames + 20);
    // Each state keeps its share.
    if (c.frames == 100) {
      EXPECT_EQ(fixture.models_.models[0]->state(2).duration, 50u);
      EXPECT_EQ(fixture.models_.models[0]->state(0).duration_pdf, 7u);
    }
  }
}

TEST_F(VoiceModificationTest, DurationFactorsAfterPausesAndClamped) {
  SetFactor(1, "dur", 2);
  Val* pause = new Val();
  pause->SetFloat(0.5f);
  word(1)->set_val("pause", pause);
  HmmVoiceModification modification(utterance_, params_, &models_);
  ASSERT_TRUE(modification.Init());
  ASSERT_TRUE(modification.ModifyDurations());
  EXPECT_EQ(Totals(), (std::vector<uint32_t>{10, 10, 200, 200}));

  Markup small;
  small.SetFactor(0, "dur", 0.05f);
  HmmVoiceModification shortened(small.utterance_, small.params_, &small.models_);
  ASSERT_TRUE(shortened.Init());
  ScopedSonelLog log;
  ASSERT_TRUE(shortened.ModifyDurations());
  EXPECT_TRUE(log.Has("Specified dur scaling factor (0.050000) is smaller than its min value "
                      "(0.100000), reset to 0.100000."))
      << log.Text();
  EXPECT_EQ(small.Totals(), (std::vector<uint32_t>{3, 3, 10, 10}));  // one frame per state

  // A factor that is not finite is ignored with a warning; the words keep
  // their durations.
  for (float factor : {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
    Markup odd;
    odd.SetFactor(0, "dur", factor);
    HmmVoiceModification ignored(odd.utterance_, odd.params_, &odd.models_);
    ASSERT_TRUE(ignored.Init());
    ScopedSonelLog warned;
    ASSERT_TRUE(ignored.ModifyDurations());
    EXPECT_TRUE(warned.Has("is not finite, ignored.")) << warned.Text();
    EXPECT_EQ(odd.Totals(), (std::vector<uint32_t>{10, 10, 10, 10})) << factor;
  }
}

// An utterance that the markup leaves longer than one request may last is
// refused; one within the bound is modified.
TEST_F(VoiceModificationTest, DurationsPastTheRequestBoundAreRefused) {
  const struct {
    uint32_t frames;  // per model before the pause (5 ms frames)
    bool within;
  } kCases[] = {{150000, true}, {400000, false}};
  for (const auto& c : kCases) {
    Markup fixture;
    fixture.models_.total_frames = 0;
    for (MultiSpaceModel* model : fixture.models_.models) {
      float carry = 0;
      ASSERT_TRUE(model->set_total_dur(static_cast<float>(c.frames), 7, nullptr, &carry));
      fixture.models_.total_frames += model->total_dur();
    }
    // A short pause on the first word; the second word keeps its 2 x frames.
    Val* pause = new Val();
    pause->SetFloat(0.5f);
    fixture.word(0)->set_val("pause", pause);
    HmmVoiceModification modification(fixture.utterance_, fixture.params_, &fixture.models_);
    ASSERT_TRUE(modification.Init());
    ScopedSonelLog log;
    EXPECT_EQ(modification.ModifyDurations(), c.within) << c.frames;
    EXPECT_EQ(log.Has("exceed the bound of 3600 s for one request"), !c.within) << log.Text();
  }
}

// A model made k times longer (by a pause or a duration factor) has its
// window-w means scaled by 1 / k^w; an unchanged or shortened model, window
// 0 and a model past the last keep theirs.
TEST_F(VoiceModificationTest, LengthenedModelsSlowTheirDynamics) {
  struct Case {
    const char* name;
    float factor;                  // "dur" of the first token, 1 for none
    float pause;                   // of the second word, 0 for none
    std::vector<float> stretches;  // per model
  } cases[] = {
      {"no markup", 1, 0, {1, 1, 1, 1}},
      {"a factor of 2", 2, 0, {2, 2, 1, 1}},
      {"a factor of 0.5", 0.5f, 0, {1, 1, 1, 1}},
      {"a pause of 0.5 s (100 frames)", 1, 0.5f, {1, 1, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Markup fixture;
    if (c.factor != 1) fixture.SetFactor(0, "dur", c.factor);
    if (c.pause > 0) {
      Val* pause = new Val();
      pause->SetFloat(c.pause);
      fixture.word(1)->set_val("pause", pause);
    }
    HmmVoiceModification modification(fixture.utterance_, fixture.params_, &fixture.models_);
    ASSERT_TRUE(modification.Init());
    ASSERT_TRUE(modification.ModifyDurations());
    for (size_t i = 0; i < c.stretches.size(); ++i) {
      EXPECT_FLOAT_EQ(modification.DynamicsScale(i, 0), 1.0f) << i;
      EXPECT_FLOAT_EQ(modification.DynamicsScale(i, 1), 1.0f / c.stretches[i]) << i;
      EXPECT_FLOAT_EQ(modification.DynamicsScale(i, 2), 1.0f / (c.stretches[i] * c.stretches[i]))
          << i;
    }
    EXPECT_FLOAT_EQ(modification.DynamicsScale(c.stretches.size(), 1), 1.0f);
  }
}

TEST_F(VoiceModificationTest, F0FactorShiftsVoicedFramesOfItsToken) {
  SetFactor(0, "f0", 2);
  // Every other frame voiced: 20 voiced frames, 10 in each token.
  BitVector voiced(40, false);
  for (uint32_t t = 0; t < 40; t += 2) voiced.set(t);
  std::vector<float> means(20, 5.0f);
  means[3] = 5.5f;  // shifted beyond the upper limit
  MlParameterStream stream;
  stream.num_frames = 20;
  stream.matrices.means = means.data();
  stream.matrices.mean_stride = 1;
  HmmVoiceModification modification(utterance_, params_, &models_);
  ASSERT_TRUE(modification.Init());
  ASSERT_TRUE(modification.ModifyF0(voiced, &stream));
  for (int v = 0; v < 20; ++v) {
    const float expected = v == 3 ? 5.99146f : v < 10 ? 5.0f + std::log(2.0f) : 5.0f;
    EXPECT_NEAR(means[v], expected, 1e-5) << v;
  }

  std::vector<std::vector<OneDimPdf>> pdfs(20, {{4.0f, 1.0f}});
  ASSERT_TRUE(modification.ModifyF0(voiced, &pdfs));
  EXPECT_NEAR(pdfs[9][0].mean, 4.0f + std::log(2.0f), 1e-5);
  EXPECT_FLOAT_EQ(pdfs[10][0].mean, 4.0f);
}

TEST_F(VoiceModificationTest, F0RangeScalesTheExcursionOfItsTokenAroundTheMean) {
  SetFactor(0, "f0_range", 0.5f);
  BitVector voiced(40, false);
  for (uint32_t t = 0; t < 40; t += 2) voiced.set(t);
  // Generated log F0 of the 20 voiced frames: 10 in each token.
  std::vector<float> values(20);
  for (int v = 0; v < 20; ++v) values[v] = 4.5f + 0.05f * v;
  double sum = 0;
  for (float x : values) sum += x;
  const float mean = static_cast<float>(sum / 20);
  const std::vector<float> before = values;
  MlParameterStream stream;
  stream.num_frames = 20;
  stream.parameters = values.data();
  stream.parameter_stride = 1;
  HmmVoiceModification modification(utterance_, params_, &models_);
  ASSERT_TRUE(modification.Init());
  ASSERT_TRUE(modification.ScaleF0Range(voiced, &stream));
  for (int v = 0; v < 20; ++v) {
    const float expected = v < 10 ? mean + 0.5f * (before[v] - mean) : before[v];
    EXPECT_NEAR(values[v], expected, 1e-5) << v;
  }

  // On pdfs: the static means so, the rates of change scaled; a range of 0
  // puts every voiced frame of the token on the mean.
  SetFactor(0, "f0_range", 0.0f);
  std::vector<std::vector<OneDimPdf>> pdfs(20, {{0, 1}, {0.2f, 1}, {-0.1f, 1}});
  for (int v = 0; v < 20; ++v) pdfs[v][0].mean = before[v];
  HmmVoiceModification flat(utterance_, params_, &models_);
  ASSERT_TRUE(flat.Init());
  ASSERT_TRUE(flat.ScaleF0Range(voiced, &pdfs));
  for (int v = 0; v < 20; ++v) {
    EXPECT_NEAR(pdfs[v][0].mean, v < 10 ? mean : before[v], 1e-5) << v;
    EXPECT_FLOAT_EQ(pdfs[v][1].mean, v < 10 ? 0.0f : 0.2f) << v;
    EXPECT_FLOAT_EQ(pdfs[v][2].mean, v < 10 ? 0.0f : -0.1f) << v;
  }
}

TEST_F(VoiceModificationTest, RefusesMissingOrMismatchingModels) {
  ScopedSonelLog log;
  HmmVoiceModification no_models(utterance_, params_, nullptr);
  EXPECT_FALSE(no_models.Init());
  EXPECT_TRUE(log.Has("Utterance HMM should be initialized before running VoiceModification."));

  UtteranceHmm empty;
  HmmVoiceModification empty_models(utterance_, params_, &empty);
  EXPECT_FALSE(empty_models.Init());
  EXPECT_TRUE(log.Has("Emtpy HMM utterance."));

  delete models_.models.back();
  models_.models.pop_back();
  HmmVoiceModification mismatch(utterance_, params_, &models_);
  EXPECT_FALSE(mismatch.Init());
  EXPECT_TRUE(log.Has("Numbers of specifications in linguistic utterance (4) and models in "
                      "utterance HMM (3) are inconsistent."));

  HmmVoiceModification f0_only(utterance_, params_, &models_);
  BitVector voiced(30, true);
  EXPECT_FALSE(f0_only.ModifyF0(voiced, static_cast<MlParameterStream*>(nullptr)));
  EXPECT_TRUE(log.Has("LogF0 parameter stream should be initialized before running F0 "
                      "Modification."));
  std::vector<std::vector<OneDimPdf>> none;
  EXPECT_FALSE(f0_only.ModifyF0(voiced, &none));
  EXPECT_TRUE(log.Has("LogF0 pdf vector should be initialized before running F0 Modification."));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
