// Tests of the model-setup templates: durations from the duration pools
// with the rate factor and the carried remainder, copy-cat durations, the
// F0 pdfs of every pool family and GetPdf of the pools.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/model-inl.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf_pools.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

// A standard pool set whose duration pool has, for every one of
// `num_states` states, the given (mean, variance) pdfs.
std::unique_ptr<StandardPdfPools> DurationPools(uint32_t num_states,
                                                const std::vector<OneDimPdf>& pdfs) {
  auto pools = std::make_unique<StandardPdfPools>();
  StandardPdfPool::States* states = pools->mutable_duration()->mutable_states();
  // Makes num_states empty states first, and the loop then gives each one its own copy of the same
  // list. A pdf's position in `pdfs` is therefore its id in every state.
  states->assign(num_states, {});
  for (auto& state : *states) {
    // The extra braces make a pool entry of one (mean, variance) pair, in line with the dimension
    // of 1 set below.
    for (const OneDimPdf& pdf : pdfs) state.push_back({pdf});
  }
  pools->mutable_duration()->set_dimension(1);
  // Comes last, when the duration pool has its states and dimension, and takes the same state
  // count as the assign above.
  pools->UpdateDimensions(num_states, false);
  return pools;
}

// Lets a test check how the frames are split among the states, which the sum in total_dur() would
// hide.
std::vector<uint32_t> Durations(const MultiSpaceModel& model) {
  std::vector<uint32_t> out;
  for (const MultiSpaceState& state : model.states()) out.push_back(state.duration);
  return out;
}

void SetNumber(TreeMap* map, const std::string& name, float value) {
  Val* val = new Val();
  val->SetFloat(value);
  map->set_val(name, val);
}

// The values are in seconds, one per state. They are copied into a vector of their own, so a
// caller may pass a temporary braced list.
void SetFloats(TreeMap* map, const std::string& name, const std::vector<float>& values) {
  map->set_val(name, new Val(Val::FLOAT_LIST, new std::vector<float>(values)));
}

TEST(SetupDurationTest, CarriesTheRoundingRemainderAcrossStates) {
  SynthParams params;
  auto pools = DurationPools(3, {{3.2f, 0.5f}});
  MultiSpaceModel model(3, &params, nullptr);
  float remainder = 0;
  ASSERT_TRUE(model.SetupDuration(*pools, 0, nullptr, &remainder, false));
  EXPECT_EQ(Durations(model), (std::vector<uint32_t>{3, 3, 4}));
  EXPECT_EQ(model.total_dur(), 10u);
  EXPECT_NEAR(remainder, -0.4f, 1e-5f);
  for (const MultiSpaceState& state : model.states()) EXPECT_EQ(state.duration_pdf, 0u);
}

// A state's length before rounding is mean + factor * variance, with the variance first held
// between 0.01 and 10. For example, 4 + 100 * 0.01 gives 5, where the raw 0.001 would give 4.1 and
// round to 4; and 4 + 1 * 10 gives 14 instead of 54.
TEST(SetupDurationTest, RateFactorAndVarianceClamps) {
  struct Case {
    const char* what;
    OneDimPdf pdf;
    float dur_factor;
    bool first_or_last;
    uint32_t frames;
  };
  // The negative factors sit on both sides of the cut-off: -6 is ignored and leaves the mean of 4,
  // while -5.9 would take 4 down to -1.9 and ends at one frame. Likewise -2 * 3 would take a mean
  // of 2 to -4. In the first-or-last case a factor of 3 would otherwise give 7.
  const Case cases[] = {
      {"-6 counts as 0", {4.0f, 1.0f}, -6.0f, false, 4},
      {"-5.9 is applied and limited to the mean", {4.0f, 1.0f}, -5.9f, false, 1},
      {"-2 on mean 2 var 3 gives at least one frame", {2.0f, 3.0f}, -2.0f, false, 1},
      {"variance 0.001 is used as 0.01", {4.0f, 0.001f}, 100.0f, false, 5},
      {"variance 50 is used as 10", {4.0f, 50.0f}, 1.0f, false, 14},
      {"first and last units ignore the factor", {4.0f, 1.0f}, 3.0f, true, 4},
      {"positive factor lengthens", {4.0f, 1.0f}, 2.0f, false, 6},
  };
  // One state and a zero remainder keep the carry out of the result, so total_dur() is the rounded
  // length of that single state.
  for (const Case& c : cases) {
    SynthParams params;
    params.dur_factor = c.dur_factor;
    auto pools = DurationPools(1, {c.pdf});
    MultiSpaceModel model(1, &params, nullptr);
    float remainder = 0;
    ASSERT_TRUE(model.SetupDuration(*pools, 0, nullptr, &remainder, c.first_or_last)) << c.what;
    EXPECT_EQ(model.total_dur(), c.frames) << c.what;
  }
}

// The feature's -1 gives 4 - 1 = 3 frames, whereas the 5 in the parameters would give 9. No
// copy-cat type is set on the model, so this feature takes effect without one, unlike the duration
// value tested further down.
TEST(SetupDurationTest, CopycatDurationFactorOverridesTheParameters) {
  SynthParams params;
  params.dur_factor = 5;
  auto pools = DurationPools(1, {{4.0f, 1.0f}});
  MultiSpaceModel model(1, &params, nullptr);
  TreeMap uf;
  SetNumber(&uf, ProsodyKeyMap::kDurationFactor, -1.0f);
  float remainder = 0;
  ASSERT_TRUE(model.SetupDuration(*pools, 0, &uf, &remainder, false));
  EXPECT_EQ(model.total_dur(), 3u);
}

// Pdf 0 is valid, so the failure also shows that the requested pdf 1 is the one read. The logged
// final duration is 1: the one-frame minimum does not turn a negative mean into a success.
TEST(SetupDurationTest, NegativeMeanFails) {
  SynthParams params;
  auto pools = DurationPools(2, {{3.0f, 1.0f}, {-1.0f, 1.0f}});
  MultiSpaceModel model(2, &params, nullptr);
  ScopedSonelLog log;
  float remainder = 0;
  EXPECT_FALSE(model.SetupDuration(*pools, 1, nullptr, &remainder, false));
  EXPECT_TRUE(log.Has("Invalid duration PDF dur_estimate: pdf_id: 1 state: 0 final dur: 1 "
                      "(mean: -1.000000 var: 1.000000)"))
      << log.Text();
}

TEST(SetupDurationTest, CopycatDurations) {
  SynthParams params;  // 16000 Hz, 80 samples: 200 frames per second
  auto pools = DurationPools(5, {{10.0f, 1.0f}});

  // The segment's duration scales every state: 50 frames to 0.5 s.
  {
    MultiSpaceModel model(5, &params, nullptr);
    model.set_copycat_type(kProsodyControlCopyCatDuration);
    TreeMap uf;
    SetNumber(&uf, ProsodyKeyMap::kDurationValue, 0.5f);
    float remainder = 0;
    ASSERT_TRUE(model.SetupDuration(*pools, 0, &uf, &remainder, false));
    // 0.5 s at 200 frames per second is 100 frames, twice the pool's sum of 5 * 10, so each state
    // goes from 10 to 20.
    EXPECT_EQ(Durations(model), (std::vector<uint32_t>(5, 20)));
    EXPECT_EQ(model.total_dur(), 100u);
  }
  // Without copy-cat control the features leave the pool durations.
  {
    MultiSpaceModel model(5, &params, nullptr);
    TreeMap uf;
    SetNumber(&uf, ProsodyKeyMap::kDurationValue, 0.5f);
    float remainder = 0;
    ASSERT_TRUE(model.SetupDuration(*pools, 0, &uf, &remainder, false));
    EXPECT_EQ(model.total_dur(), 50u);
  }
  // State times; a state whose start and end round to one frame gets none.
  {
    MultiSpaceModel model(5, &params, nullptr);
    // The combined duration and F0 type has to steer durations just as the duration-only type does
    // in the first block.
    model.set_copycat_type(kProsodyControlCopyCatDurationAndF0);
    TreeMap uf;
    SetFloats(&uf, ProsodyKeyMap::kStateStarts, {0.0f, 0.1f, 0.2f, 0.201f, 0.3f});
    SetFloats(&uf, ProsodyKeyMap::kStateEnds, {0.1f, 0.2f, 0.201f, 0.3f, 0.35f});
    float remainder = 0;
    ASSERT_TRUE(model.SetupDuration(*pools, 0, &uf, &remainder, false));
    // Times are turned into frame positions by multiplying by 200 and rounding: 0, 20, 40, 40, 60
    // and 70. State 2 ends at 40.2, which rounds to its own start at 40, so it gets 0 frames: the
    // one-frame minimum of the pool durations does not hold for state times.
    EXPECT_EQ(Durations(model), (std::vector<uint32_t>{20, 20, 0, 20, 10}));
    EXPECT_EQ(model.total_dur(), 70u);
  }
}

TEST(SetupDurationTest, UnusableCopycatFails) {
  SynthParams params;
  auto pools = DurationPools(5, {{10.0f, 1.0f}});
  struct Case {
    const char* what;
    std::vector<float> starts;
    std::vector<float> ends;
    float duration;  // used without starts
    const char* message;
  };
  // The first case has 4 starts beside 5 ends, in the second state 2 would run from 0.2 back to
  // 0.1, and the third has no state times, so that the segment duration is used.
  const Case cases[] = {
      {"4 starts for 5 states", {0, 0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 0,
       "mismatched number of states for state-level copycat"},
      {"end before start", {0, 0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.1f, 0.4f, 0.5f}, 0,
       "Copycat state 2 ends before it starts"},
      {"negative duration", {}, {}, -0.1f, "Negative copycat duration"},
  };
  for (const Case& c : cases) {
    MultiSpaceModel model(5, &params, nullptr);
    model.set_copycat_type(kProsodyControlCopyCatDuration);
    TreeMap uf;
    // Without starts the two lists are left out of the map, not stored empty, so the model turns
    // to the segment duration.
    if (c.starts.empty()) {
      SetNumber(&uf, ProsodyKeyMap::kDurationValue, c.duration);
    } else {
      SetFloats(&uf, ProsodyKeyMap::kStateStarts, c.starts);
      SetFloats(&uf, ProsodyKeyMap::kStateEnds, c.ends);
    }
    ScopedSonelLog log;
    float remainder = 0;
    EXPECT_FALSE(model.SetupDuration(*pools, 0, &uf, &remainder, false)) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what << ": " << log.Text();
  }
}

TEST(SetupF0Test, CopiesGaussiansAndVoicingOfEveryPoolFamily) {
  // Standard: flag and weight come along.
  StandardF0PdfPool standard;
  standard.set_dimension(2);
  F0Pdf voiced;
  voiced.dimensions = {{5.0f, 0.1f}, {0.2f, 0.01f}};
  voiced.voiced = true;
  voiced.voiced_weight = 0.9f;
  F0Pdf unvoiced;
  unvoiced.dimensions = {{0.0f, 1.0f}, {0.0f, 1.0f}};
  standard.mutable_states()->assign(2, {unvoiced, voiced});
  F0Pdf out;
  // The numbers are the state and then the pdf. Both states hold {unvoiced, voiced}, so pdf 1 is
  // the voiced one and pdf 0, read further down, the unvoiced one.
  internal::CopyF0Pdf(standard, 1, 1, &out);
  ASSERT_EQ(out.dimensions.size(), 2u);
  EXPECT_FLOAT_EQ(out.dimensions[1].mean, 0.2f);
  EXPECT_TRUE(out.voiced);
  EXPECT_FLOAT_EQ(out.voiced_weight, 0.9f);

  // Lossless: the voicing bit; the weight stays as it was.
  LosslessF0PdfPool lossless;
  ASSERT_TRUE(lossless.CompressFrom(standard));
  F0Pdf from_lossless;
  // A value that no pdf in the pool has, so that overwriting the weight would show.
  from_lossless.voiced_weight = 0.25f;
  internal::CopyF0Pdf(lossless, 1, 1, &from_lossless);
  ASSERT_EQ(from_lossless.dimensions.size(), 2u);
  EXPECT_FLOAT_EQ(from_lossless.dimensions[0].mean, 5.0f);
  EXPECT_FLOAT_EQ(from_lossless.dimensions[1].variance, 0.01f);
  EXPECT_TRUE(from_lossless.voiced);
  EXPECT_FLOAT_EQ(from_lossless.voiced_weight, 0.25f);
  // The output is still voiced from the copy before, so this passes only if the flag is also
  // written when it is false.
  internal::CopyF0Pdf(lossless, 1, 0, &from_lossless);
  EXPECT_FALSE(from_lossless.voiced);

  // Quantized: decoded codewords of each dimension.
  QuantizedF0PdfPool<uint8_t> quantized;
  // The codebooks hold one dimension after the other, 32 means and 8 variances each. Codeword c of
  // dimension d is at means[d * 32 + c] and variances[d * 8 + c], so means[33] is mean 1 and
  // variances[15] is variance 7 of dimension 1.
  std::vector<float> means(2 * 32, 0.0f), variances(2 * 8, 0.0f);
  means[3] = 4.5f;
  means[32 + 1] = 0.3f;
  variances[2] = 0.05f;
  variances[8 + 7] = 0.07f;
  // One code per dimension, made from the mean index and then the variance index; the 32 * 8 = 256
  // combinations just fit a uint8_t.
  const std::vector<std::vector<uint8_t>> codes = {
      {QuantizedPdfPool<uint8_t>::MakeCode(3, 2), QuantizedPdfPool<uint8_t>::MakeCode(1, 7)}};
  ASSERT_TRUE(quantized.Assign(2, {1}, codes, means, variances, {{true}}));
  F0Pdf from_quantized;
  internal::CopyF0Pdf(quantized, 0, 0, &from_quantized);
  ASSERT_EQ(from_quantized.dimensions.size(), 2u);
  EXPECT_FLOAT_EQ(from_quantized.dimensions[0].mean, 4.5f);
  EXPECT_FLOAT_EQ(from_quantized.dimensions[0].variance, 0.05f);
  EXPECT_FLOAT_EQ(from_quantized.dimensions[1].mean, 0.3f);
  EXPECT_FLOAT_EQ(from_quantized.dimensions[1].variance, 0.07f);
  EXPECT_TRUE(from_quantized.voiced);

  // GetPdf resizes the caller's vector to the pool's dimension.
  std::vector<OneDimPdf> pdf(7);
  // The vector comes in with 7 entries, so writing the first two without shrinking it would fail
  // the size check.
  quantized.pool().GetPdf(0, 0, &pdf);
  EXPECT_EQ(pdf.size(), 2u);
  lossless.pool().GetPdf(1, 1, &pdf);
  ASSERT_EQ(pdf.size(), 2u);
  EXPECT_FLOAT_EQ(pdf[0].mean, 5.0f);
}

TEST(SetupF0Test, SetsThePdfOfOneStateAndConverts) {
  SynthParams params;
  StandardPdfPools pools;
  StandardF0PdfPool* f0 = pools.mutable_f0();
  f0->set_dimension(1);
  F0Pdf voiced;
  voiced.dimensions = {{5.0f, 0.1f}};
  voiced.voiced = true;
  voiced.voiced_weight = 0.8f;
  // Pdf 0 has no dimensions, so a filled state can only come from pdf 1.
  f0->mutable_states()->assign(2, {F0Pdf(), voiced});
  pools.UpdateDimensions(2, false);

  VoiceConverter converter(&params, nullptr, nullptr);  // no transform: no change
  ASSERT_TRUE(converter.Initialize());
  // The cast gives both list elements the same type; a bare nullptr beside &converter would not
  // compile here. Both passes expect the same values, as a converter without a transform must act
  // like none at all.
  for (VoiceConverter* c : {static_cast<VoiceConverter*>(nullptr), &converter}) {
    MultiSpaceModel model(2, &params, c);
    ASSERT_TRUE(model.SetupF0(pools, 1, 1, "^a-b+c="));
    const MultiSpaceState& state = model.state(1);
    EXPECT_EQ(state.lf0_pdf_id, 1);
    ASSERT_EQ(state.lf0_pdf.dimensions.size(), 1u);
    EXPECT_FLOAT_EQ(state.lf0_pdf.dimensions[0].mean, 5.0f);
    EXPECT_TRUE(state.lf0_pdf.voiced);
    EXPECT_FLOAT_EQ(state.lf0_pdf.voiced_weight, 0.8f);
    // SetupF0 fills only the state it is given, so state 0 keeps its empty pdf.
    EXPECT_TRUE(model.state(0).lf0_pdf.dimensions.empty());
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
