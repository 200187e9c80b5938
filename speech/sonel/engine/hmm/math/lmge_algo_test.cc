/*
 * Checks one model update against means and variances recomputed from the definition, on a single
 * state that spans three frames of two dimensions. Fixture builds the model, the tracks, the
 * per-frame pdf list, the output stream and the frame weights. A test adds a frame mask,
 * constructs the algorithm on references to these parts and calls Init before Update. Results are
 * read back from the model's state and from the float buffers behind the stream.
 */
#include "speech/sonel/engine/hmm/math/lmge_algo.h"

#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr int kFrames = 3;
constexpr int kDim = 2;
const float kGenerated[kFrames][kDim] = {{1.0f, -2.0f}, {2.0f, 0.5f}, {0.5f, 1.0f}};
const float kNatural[kFrames][kDim] = {{0.5f, -1.0f}, {1.0f, 1.5f}, {1.5f, 0.0f}};
const float kMean[kDim] = {0.25f, 0.75f};

// One model of one state covering three frames, its generated and natural
// tracks, a spectral stream whose means and precisions the update rewrites,
// and weights that are `weight` on every frame.
struct Fixture {
  // A weight w gives the scales w - 1, w - 0.5 and w as low, mid and high, so 0.25 becomes -0.75,
  // -0.25 and 0.25. High is the one that reaches the frames; mid has to differ from it or Build
  // fails.
  explicit Fixture(double weight, float variance)
      : model(new MultiSpaceModel(1, &params, nullptr)),
        weights({weight - 1.0, weight - 0.5, weight}, false) {
    MultiSpaceState* state = model->mutable_state(0);
    state->duration = kFrames;
    state->mcep_pdf_id = 7;
    state->mcep_pdf.resize(kDim);
    for (int i = 0; i < kDim; ++i) state->mcep_pdf[i] = {kMean[i], variance};
    hmm.models.push_back(model);
    hmm.total_frames = kFrames;
    generated.resize(kFrames, kDim);
    natural.resize(kFrames, kDim);
    for (int f = 0; f < kFrames; ++f) {
      for (int i = 0; i < kDim; ++i) {
        generated.set_value(f, i, kGenerated[f][i]);
        natural.set_value(f, i, kNatural[f][i]);
      }
      LmgePdf pdf;
      pdf.state = 0;
      // Matches the state's mcep_pdf_id above; the accumulated errors are filed under this id and
      // read back with at(7).
      pdf.pdf = 7;
      pdf.mean.assign(kMean, kMean + kDim);
      pdfs["spectrum"].push_back(pdf);
    }
    tracks["spectrum"] = &generated;
    tracks["spectrum_natural_align"] = &natural;
    means.assign(kFrames * kDim, 0.0f);
    precisions.assign(kFrames * kDim, 0.0f);
    stream.num_frames = kFrames;
    stream.vector_size = kDim;
    stream.static_size = kDim;
    // The stream borrows these pointers, so means and precisions must not be reallocated from here
    // on.
    stream.matrices.means = means.data();
    stream.matrices.mean_stride = kDim;
    stream.matrices.precisions = precisions.data();
    stream.matrices.precision_stride = kDim;
    streams["spectrum"] = &stream;
    // No segment boundary inside the three frames: every weight is high.
    TreeMap* uf = segments.Append()->features().add("uf");
    Val* duration = new Val;
    duration->SetFloat(100.0f);
    uf->set_val("val_duration", duration);
    // At 0.5 s a frame, 100 s ends at frame 200, past the three frames, so Build records no
    // further boundary and fills the weights with high.
    EXPECT_TRUE(weights.Build(kFrames, 0.5f, false, &segments));
  }

  SynthParams params;
  UtteranceHmm hmm;
  MultiSpaceModel* model;
  Track generated, natural;
  StringHashMap<std::vector<LmgePdf>> pdfs;
  StringHashMap<Track*> tracks;
  std::vector<float> means, precisions;
  MlParameterStream stream;
  StringHashMap<MlParameterStream*> streams;
  LinguisticStream segments;
  UtteranceMgeWeightTcCmp weights;
};

TEST(LmgeAlgoTest, OneStateMovesByItsMeanError) {
  struct Case {
    const char* name;
    double weight;
    const char* mask;  // one bit per frame
  } cases[] = {
      {"every frame, weight 0", 0.0, "111"},
      {"every frame, weight 0.25", 0.25, "111"},
      {"weight 1 contributes nothing", 1.0, "111"},
      {"frames outside the mask count but add nothing", 0.0, "100"},
      {"empty mask", 0.0, "000"},
  };
  const float variance = 0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(c.weight, variance);
    BitVector mask(kFrames, false);
    for (int f = 0; f < kFrames; ++f) {
      if (c.mask[f] == '1') mask.set(f);
    }
    LmgeAlgo algo(mask, fx.tracks, fx.streams, fx.weights);
    ASSERT_TRUE(algo.Init(fx.pdfs));
    ASSERT_TRUE(algo.Update(&fx.hmm));
    const MultiSpaceState& state = fx.model->state(0);
    for (int i = 0; i < kDim; ++i) {
      // The definition: n = 3 frames whatever the mask; errors over the mask.
      double mean_error = 0.0, variance_error = 0.0;
      // For dimension 0 with weight 0 and mask "111", the errors 0.5, 1 and -1 sum to 0.5, so the
      // mean goes from 0.25 to 0.25 - 0.5 / 3 = 0.0833. The variance error is -0.125 - 0.75 + 1.25
      // = 0.375, and the variance becomes 0.5 * exp(0.0625) = 0.532.
      for (int f = 0; f < kFrames; ++f) {
        if (c.mask[f] != '1') continue;
        const double e = double{kGenerated[f][i]} - kNatural[f][i];
        mean_error += e * (1.0 - c.weight);
        variance_error += e * (1.0 - c.weight) * (kMean[i] - kNatural[f][i]);
      }
      const double mean = kMean[i] - mean_error / kFrames;
      // log precision moves by -variance * error / n.
      const double new_variance = variance * std::exp(variance * variance_error / kFrames);
      EXPECT_NEAR(state.mcep_pdf[i].mean, mean, 1e-6) << i;
      EXPECT_NEAR(state.mcep_pdf[i].variance, new_variance, 1e-6) << i;
      // The stored value is the plain sum, not yet divided by n. Since at() throws on a missing
      // key, the empty mask must still leave an entry, holding zeros.
      EXPECT_NEAR(algo.delta_m("spectrum_natural_align").at(0).at(7)[i], mean_error, 1e-6);
      for (int f = 0; f < kFrames; ++f) {
        EXPECT_NEAR(fx.means[f * kDim + i], mean, 1e-6);
        EXPECT_NEAR(fx.precisions[f * kDim + i], 1.0 / new_variance, 1e-5);
      }
    }
  }
}

TEST(LmgeAlgoTest, PrecisionInversionGuards) {
  struct Case {
    double variance;
    double precision;
  } cases[] = {{1e19, 0.0},      {-1e19, 0.0},     {0.0, 1e37}, {1e-19, 1e37},
               {-1e-19, -1e37}, {-1e-20, -1e37}, {4.0, 0.25}, {-0.5, -2.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(InvertVariance(c.variance), c.precision) << c.variance;
  }
  // Through the update: an infinite variance stays infinite (precision 0 in
  // the stream); a vanishing one stays at the huge-precision end.
  for (float variance : {1e20f, 1e-20f}) {
    SCOPED_TRACE(variance);
    Fixture fx(0.0, variance);
    BitVector mask(kFrames, true);
    LmgeAlgo algo(mask, fx.tracks, fx.streams, fx.weights);
    ASSERT_TRUE(algo.Init(fx.pdfs));
    ASSERT_TRUE(algo.Update(&fx.hmm));
    const float v = fx.model->state(0).mcep_pdf[0].variance;
    EXPECT_FALSE(std::isnan(v));
    if (variance > 1.0f) {
      // By the rules of InvertVariance, 1e20 gives precision 0, and inverting 0 gives 1e37, which
      // is why the variance does not come back as 1e20.
      EXPECT_EQ(v, 1e37f);
      EXPECT_EQ(fx.precisions[0], 0.0f);
    } else {
      EXPECT_LE(v, 1e-19f);
      EXPECT_GE(fx.precisions[0], 1e19f);
    }
  }
}

TEST(LmgeAlgoTest, UnseenStatesKeepTheirModelsAndMissingTracksFail) {
  Fixture fx(0.0, 0.5f);
  // A second state the pdf list never names.
  MultiSpaceModel* other = new MultiSpaceModel(1, &fx.params, nullptr);
  other->mutable_state(0)->mcep_pdf = {{3.0f, 2.0f}, {4.0f, 2.0f}};
  // This state has index 0 in its model, just like the fixture's state, so the pdf id 9 is what
  // separates it from the errors stored under id 7.
  other->mutable_state(0)->mcep_pdf_id = 9;
  fx.hmm.models.push_back(other);
  BitVector mask(kFrames, true);
  LmgeAlgo algo(mask, fx.tracks, fx.streams, fx.weights);
  ASSERT_TRUE(algo.Init(fx.pdfs));
  ASSERT_TRUE(algo.Update(&fx.hmm));
  EXPECT_EQ(other->state(0).mcep_pdf[0].mean, 3.0f);
  EXPECT_EQ(other->state(0).mcep_pdf[1].variance, 2.0f);

  // A named map, because LmgeAlgo keeps a reference to it and a temporary would be gone by the
  // time Init runs.
  StringHashMap<Track*> no_natural = {{"spectrum", &fx.generated}};
  LmgeAlgo missing(mask, no_natural, fx.streams, fx.weights);
  EXPECT_FALSE(missing.Init(fx.pdfs));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
