// Tests of the per-utterance models (sharing of segment durations, copy-cat
// durations, pdf copies) and of the common synthesis state.
#include "speech/sonel/engine/hmm/core/model.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/common_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/core/test_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;
using testing_util::HeaderOnlyVoice;

std::unique_ptr<MultiSpaceModel> MakeModel(const SynthParams* params,
                                           const std::vector<uint32_t>& durations) {
  // The durations set here serve as weights: set_total_dur() later shares its frames among the
  // states in proportion to them.
  auto model = std::make_unique<MultiSpaceModel>(durations.size(), params, nullptr);
  for (size_t i = 0; i < durations.size(); ++i) model->mutable_state(i)->duration = durations[i];
  return model;
}

std::vector<uint32_t> Durations(const MultiSpaceModel& model) {
  std::vector<uint32_t> out;
  for (const MultiSpaceState& state : model.states()) out.push_back(state.duration);
  return out;
}

void SetFloats(TreeMap* map, const std::string& name, const std::vector<float>& values) {
  map->set_val(name, new Val(Val::FLOAT_LIST, new std::vector<float>(values)));
}

// Ten frames over weights 2, 4 and 2 are 2.5, 5 and 2.5. Rounding 2.5 up to 3 carries -0.5, so the
// next state has 4.5, which gives 5 and again carries -0.5, and the last has exactly 2. The states
// therefore add up to the requested 10, where rounding each alone would give 11.
TEST(MultiSpaceModelTest, SharesSegmentDurationWithCarry) {
  SynthParams params;
  auto model = MakeModel(&params, {2, 4, 2});
  float carry = 0;
  ASSERT_TRUE(model->set_total_dur(10.0f, 7, nullptr, &carry));
  EXPECT_EQ(Durations(*model), (std::vector<uint32_t>{3, 5, 2}));
  EXPECT_EQ(model->total_dur(), 10u);
  EXPECT_NEAR(carry, 0.0f, 1e-6f);
  // The second argument, 7, is recorded in every state as its duration pdf.
  for (const MultiSpaceState& state : model->states()) EXPECT_EQ(state.duration_pdf, 7u);

  // The carry passes on to the next segment: 3.5 frames over one state
  // gives 4 and carries -0.5, which makes the next 3.5 frames 3.
  auto first = MakeModel(&params, {1});
  auto second = MakeModel(&params, {1});
  // Reset once for both segments: the second call must start from what the first one leaves here.
  carry = 0;
  ASSERT_TRUE(first->set_total_dur(3.5f, 0, nullptr, &carry));
  EXPECT_EQ(first->total_dur(), 4u);
  EXPECT_NEAR(carry, -0.5f, 1e-6f);
  ASSERT_TRUE(second->set_total_dur(3.5f, 0, nullptr, &carry));
  EXPECT_EQ(second->total_dur(), 3u);
  EXPECT_NEAR(carry, 0.0f, 1e-6f);

  // No frames still gives every state one; the unsigned form converts.
  auto empty = MakeModel(&params, {2, 4, 2});
  carry = 0;
  // The 0u literal picks the unsigned overload, where the other calls pass a float. With a minimum
  // of one frame per state, the model gets 3 frames although none were asked for.
  ASSERT_TRUE(empty->set_total_dur(0u, 0, nullptr, &carry));
  EXPECT_EQ(Durations(*empty), (std::vector<uint32_t>{1, 1, 1}));

  // States without durations share equally instead of dividing by zero.
  auto zero = MakeModel(&params, {0, 0});
  carry = 0;
  // With weights that sum to 0 there is no proportion to follow, so each state gets 6 / 2 = 3
  // frames.
  ASSERT_TRUE(zero->set_total_dur(6.0f, 0, nullptr, &carry));
  EXPECT_EQ(Durations(*zero), (std::vector<uint32_t>{3, 3}));
}

TEST(MultiSpaceModelTest, CopyCatDurations) {
  SynthParams params;  // 80 samples at 16000 Hz: 5 ms frames
  TreeMap aligned;
  SetFloats(&aligned, "state_starts", {0.0f, 0.0121f});
  SetFloats(&aligned, "state_ends", {0.0121f, 0.0301f});
  auto model = MakeModel(&params, {1, 1});
  model->set_copycat_type(kProsodyControlCopyCatDuration);
  float carry = 0;
  ASSERT_TRUE(model->set_total_dur(2.0f, 0, &aligned, &carry));
  // At 200 frames per second the boundary at 0.0121 s is 2.42, which rounds to 2, and the end at
  // 0.0301 s is 6.02, which rounds to 6. The states get 2 and 4 frames, and this total of 6
  // replaces the 2 frames requested in the call.
  EXPECT_EQ(Durations(*model), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(model->total_dur(), 6u);

  // Without copy-cat the features are not read.
  auto plain = MakeModel(&params, {1, 1});
  carry = 0;
  ASSERT_TRUE(plain->set_total_dur(2.0f, 0, &aligned, &carry));
  EXPECT_EQ(Durations(*plain), (std::vector<uint32_t>{1, 1}));

  TreeMap timed;
  timed.set_val(kDurationValueKey, new Val());
  timed.GetVal(kDurationValueKey)->SetFloat(0.1f);
  auto scaled = MakeModel(&params, {1, 3});
  scaled->set_copycat_type(kProsodyControlCopyCatDurationAndF0);
  carry = 0;
  ASSERT_TRUE(scaled->set_total_dur(4.0f, 0, &timed, &carry));
  // 0.1 s is 20 frames, shared in the ratio 1 to 3 that the states already have. The 4 frames
  // passed to the call do not limit the result.
  EXPECT_EQ(Durations(*scaled), (std::vector<uint32_t>{5, 15}));
  EXPECT_EQ(scaled->total_dur(), 20u);
}

// Each feature map breaks a different step: one start for two states, a duration below zero,
// starts without ends, and neither state times nor a duration. In the last case the error names
// the duration feature, because that is what is read when there are no starts.
TEST(MultiSpaceModelTest, CopyCatFailures) {
  SynthParams params;
  TreeMap mismatched;
  SetFloats(&mismatched, "state_starts", {0.0f});
  SetFloats(&mismatched, "state_ends", {0.01f});
  TreeMap negative;
  negative.set_val(kDurationValueKey, new Val());
  negative.GetVal(kDurationValueKey)->SetFloat(-1);
  TreeMap missing_ends;
  SetFloats(&missing_ends, "state_starts", {0.0f, 0.01f});
  TreeMap nothing;
  const struct {
    const TreeMap* features;
    const char* error;
  } kCases[] = {
      {&mismatched, "mismatched number of states for state-level copycat"},
      {&negative, "Negative copycat duration"},
      {&missing_ends, "Feature 'state_ends' not defined"},
      {&nothing, "Feature 'val_duration' not defined"},
  };
  for (const auto& test : kCases) {
    // A new model for each case, so that durations changed by one failure cannot reach the next.
    auto model = MakeModel(&params, {2, 2});
    model->set_copycat_type(kProsodyControlCopyCatDuration);
    ScopedSonelLog log;
    float carry = 0;
    EXPECT_FALSE(model->set_total_dur(6.0f, 0, test.features, &carry));
    EXPECT_TRUE(log.Has(test.error)) << log.Text();
    // Sharing 6 frames over {2, 2} comes before the features are read, so a caller that gets false
    // finds a model already changed from 2 to 3 frames per state.
    EXPECT_EQ(Durations(*model), (std::vector<uint32_t>{3, 3}));  // the shared durations stay
  }
}

// Pdfs of all streams are copied with their voicing, but the target keeps its own durations: state
// 1 stays at 1 frame, not the source's 5.
TEST(MultiSpaceModelTest, CopyModelsFromCopiesPdfsOnly) {
  SynthParams params;
  auto source = MakeModel(&params, {4, 5});
  source->mutable_state(1)->mcep_pdf = {{1, 2}, {3, 4}};
  source->mutable_state(1)->me_pdf = {{5, 6}};
  source->mutable_state(1)->lf0_pdf.dimensions = {{7, 8}};
  source->mutable_state(1)->lf0_pdf.voiced = true;
  source->mutable_state(1)->lf0_pdf.voiced_weight = 0.9f;
  auto target = MakeModel(&params, {1, 1});
  ASSERT_TRUE(target->CopyModelsFrom(*source));
  const MultiSpaceState& state = target->state(1);
  ASSERT_EQ(state.mcep_pdf.size(), 2u);
  EXPECT_EQ(state.mcep_pdf[1].variance, 4);
  EXPECT_EQ(state.me_pdf[0].mean, 5);
  EXPECT_TRUE(state.lf0_pdf.voiced);
  EXPECT_FLOAT_EQ(state.lf0_pdf.voiced_weight, 0.9f);
  EXPECT_EQ(state.duration, 1u);

  auto other = MakeModel(&params, {1, 1, 1});
  ScopedSonelLog log;
  // The state counts must match. The error's "got" is the count of the argument and "expected"
  // that of the model being filled.
  EXPECT_FALSE(target->CopyModelsFrom(*other));
  EXPECT_TRUE(log.Has("Invalid number of states, got 3, expected 2"));
}

TEST(UtteranceHmmTest, ClearDeletesModels) {
  SynthParams params;
  UtteranceHmm hmm;
  // The list takes ownership of the raw pointer, and both clear() and the destructor delete what
  // it holds, so a model added here must come from new and must not be deleted by the caller.
  hmm.models.push_back(new MultiSpaceModel(3, &params, nullptr));
  hmm.total_states = 3;
  hmm.total_frames = 30;
  hmm.clear();
  EXPECT_TRUE(hmm.models.empty());
  EXPECT_EQ(hmm.total_states, 0u);
  EXPECT_EQ(hmm.total_frames, 0u);
  hmm.models.push_back(new MultiSpaceModel(1, &params, nullptr));  // freed by the destructor
}

// The config is empty, so the excitation follows from the voice type alone. Types 1 to 4, 11 and
// 12 make Initialize() fail with the excitation left unknown.
TEST(CommonHmmSynthesisStateTest, InitializeForEveryVoiceType) {
  const struct {
    int voice_type;
    bool ok;
    bool f0_is_frequency;
    ExcitationType excitation;
  } kCases[] = {
      {0, true, true, kExcitationPulse},
      {1, false, false, kExcitationUnknown},
      {2, false, true, kExcitationUnknown},
      {3, false, true, kExcitationUnknown},
      {4, false, false, kExcitationUnknown},
      {5, true, true, kExcitationApServer},
      {6, true, false, kExcitationApServer},
      {7, true, false, kExcitationApServer},
      {8, true, true, kExcitationApServer},
      {9, true, true, kExcitationApServer},
      {10, true, true, kExcitationApEmbedded},
      {11, false, false, kExcitationUnknown},
      {12, false, false, kExcitationUnknown},
  };
  TreeMap config;
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.voice_type);
    HeaderOnlyVoice voice(test.voice_type);
    CommonHmmSynthesisState state(&voice, &config, nullptr);
    // The constructor already sets the sample rate, but the utterance model does not exist until
    // Initialize() runs.
    EXPECT_EQ(state.utterance_hmm, nullptr);
    EXPECT_EQ(state.params.sample_rate, 22050);
    ScopedSonelLog log;
    EXPECT_EQ(state.Initialize(), test.ok);
    // Holds for the failing types too, so a non-null utterance_hmm does not show that Initialize()
    // succeeded.
    ASSERT_NE(state.utterance_hmm, nullptr);
    // Also checked for failing types: 2 and 3 report an F0 in frequency although they are refused,
    // so this flag does not depend on the excitation being known.
    EXPECT_EQ(state.f0_is_frequency, test.f0_is_frequency);
    EXPECT_EQ(state.voice_excitation_type, test.excitation);
    if (!test.ok) {
      EXPECT_TRUE(log.Has("Unknown mixed excitation type defined in voice"));
      continue;
    }
    // The comparison relies on the order of the ExcitationType values, so reordering that enum
    // would change what this line expects.
    EXPECT_EQ(state.use_mixed_excitation, test.excitation < kExcitationApEmbeddedPulses);
    EXPECT_EQ(state.f0_gtd, test.voice_type == 8);
    EXPECT_EQ(state.status(), SYNTHESIS_NOT_STARTED);
  }
}

// Any of the three mixed types in the config is refused by a voice of type 0, while a voice of
// type 5 accepts "ap_server".
TEST(CommonHmmSynthesisStateTest, PulseVoiceRefusesMixedExcitation) {
  for (const char* excitation : {"ap_server", "ap_embedded", "ap_embedded_pulses"}) {
    TreeMap config;
    ASSERT_TRUE(TreeMap::StringToTreeMap(
        std::string("hmms.excitation_type \"") + excitation + "\" ;", &config, nullptr));
    HeaderOnlyVoice voice(0);
    CommonHmmSynthesisState state(&voice, &config, nullptr);
    ScopedSonelLog log;
    EXPECT_FALSE(state.Initialize()) << excitation;
    // The same text is expected for all three requests, so neither number in it depends on the
    // excitation asked for.
    EXPECT_TRUE(log.Has(
        "This voice does not support any type of mixed excitation: voice(0), excitation_voice(3)"));
  }
  // The counterpart: the same kind of setting succeeds here, so the failures above come from the
  // voice and not from the config entry.
  HeaderOnlyVoice mixed(5);
  TreeMap config;
  ASSERT_TRUE(TreeMap::StringToTreeMap("hmms.excitation_type \"ap_server\" ;", &config, nullptr));
  CommonHmmSynthesisState state(&mixed, &config, nullptr);
  EXPECT_TRUE(state.Initialize());
  EXPECT_TRUE(state.use_mixed_excitation);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
