// Tests of the voice converter: the null transform, the CMLLR path with its
// linear algebra, frequency warping with weighting, and the spline.
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;

// Alternating signs and growing sizes (means 0.3, -0.6, 0.9, variances 0.1, 0.15, 0.2) make
// swapped or shifted dimensions show up. The values depend on the dimension alone, so tests call
// this again to get the original back.
std::vector<OneDimPdf> MakePdf(int dimension) {
  std::vector<OneDimPdf> pdf(dimension);
  for (int i = 0; i < dimension; ++i) {
    pdf[i].mean = 0.3f * static_cast<float>(i + 1) * (i % 2 == 0 ? 1.0f : -1.0f);
    pdf[i].variance = 0.1f + 0.05f * static_cast<float>(i);
  }
  return pdf;
}

// A tolerance of 0 asks for exact equality. When the sizes differ, the ASSERT leaves this helper
// before the loop can index past the shorter vector, but the calling test goes on.
void ExpectSamePdf(const std::vector<OneDimPdf>& a, const std::vector<OneDimPdf>& b,
                   float tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].mean, b[i].mean, tolerance) << i;
    EXPECT_NEAR(a[i].variance, b[i].variance, tolerance) << i;
  }
}

// A block-diagonal transform of n x n blocks (identity, or `scale` times
// the identity) and a bias of `bias_size` values.
LinearTransformProto MakeTransform(const std::vector<int>& blocks, float scale, int bias_size,
                                   float bias = 0) {
  LinearTransformProto transform;
  for (int n : blocks) {
    // A multiple of the identity is symmetric, so it does not matter whether the values are read
    // by rows or by columns. The bias length is free of the block sizes, which lets a test build
    // one that does not fit.
    auto* block = transform.add_blocks();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) block->add_vals(i == j ? scale : 0.0f);
    }
  }
  for (int i = 0; i < bias_size; ++i) transform.add_bias(bias);
  return transform;
}

TEST(VoiceConverterTest, NoTransformChangesNothing) {
  SynthParams params;
  VoiceConverter converter(&params, nullptr, nullptr);
  ASSERT_TRUE(converter.Initialize());
  std::vector<OneDimPdf> pdf = MakePdf(6);
  const std::vector<OneDimPdf> original = pdf;
  EXPECT_TRUE(converter.ConvertMcep(0, 0, "mcp", &pdf));
  EXPECT_TRUE(converter.ConvertAperiodicity(0, 0, "me", &pdf));
  F0Pdf f0;
  f0.dimensions = MakePdf(1);
  EXPECT_TRUE(converter.ConvertF0(0, 0, "lf0", &f0));
  ExpectSamePdf(pdf, original, 0.0f);
  ExpectSamePdf(f0.dimensions, MakePdf(1), 0.0f);
}

// Runs ApplyTransformCmllr directly. Each failing row has one wrong size: blocks {4, 4} cover 8
// dimensions against 6, yet come with a fitting bias of 6, so the message must be about the
// matrix.
TEST(VoiceConverterTest, CmllrTransformOfPdfs) {
  const struct {
    const char* name;
    std::vector<int> blocks;
    float scale;
    int bias_size;
    bool accurate;
    bool ok;
    const char* error;
  } kCases[] = {
      {"identity blocks", {3, 3}, 1.0f, 6, false, true, nullptr},
      {"identity, accurate diagonal", {3, 3}, 1.0f, 6, true, true, nullptr},
      {"bias too short", {3, 3}, 1.0f, 5,
       false, false, "Wrong bias size (xform bias dim: 5, vec dim: 6)!"},
      {"bias too long", {6}, 1.0f, 7, true, false, "Wrong bias size (xform bias dim: 7, vec dim: 6)!"},
      {"blocks too large", {4, 4}, 1.0f, 6, false, false, "Wrong matrix dimensions!"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    std::vector<OneDimPdf> pdf = MakePdf(6);
    std::vector<float> means, variances;
    for (const OneDimPdf& p : pdf) {
      means.push_back(p.mean);
      variances.push_back(p.variance);
    }
    const std::vector<float> original_means = means, original_variances = variances;
    ScopedSonelLog log;
    EXPECT_EQ(ApplyTransformCmllr(MakeTransform(test.blocks, test.scale, test.bias_size),
                                  test.accurate, &means, &variances),
              test.ok);
    if (test.error != nullptr) {
      EXPECT_TRUE(log.Has(test.error)) << log.Text();
    }
    // One check serves both outcomes: an identity transform and a refused one must each leave the
    // inputs as they were.
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(means[i], original_means[i], 1e-6f);  // unchanged, or by identity
      EXPECT_NEAR(variances[i], original_variances[i], 1e-5f);
    }
  }
  // A scale s and bias b: means s (mu - b), variances s^2 sigma^2, with or
  // without the accurate diagonal.
  for (bool accurate : {false, true}) {
    // With s = 2 and b = 0.5 the means give 2 * (1 - 0.5) = 1 and 2 * (2 - 0.5) = 3, the variances
    // 4 * 0.5 = 2 and 4 * 2 = 8. The accurate form inverts diag(2, 8) to diag(0.5, 0.125) and
    // takes reciprocals, which gives 2 and 8 again because nothing lies off the diagonal.
    std::vector<float> means = {1.0f, 2.0f}, variances = {0.5f, 2.0f};
    ASSERT_TRUE(ApplyTransformCmllr(MakeTransform({1, 1}, 2.0f, 2, 0.5f), accurate, &means,
                                    &variances));
    EXPECT_NEAR(means[0], 1.0f, 1e-6f);
    EXPECT_NEAR(means[1], 3.0f, 1e-6f);
    EXPECT_NEAR(variances[0], 2.0f, 1e-5f);
    EXPECT_NEAR(variances[1], 8.0f, 1e-5f);
  }
}

TEST(VoiceConverterTest, InvertMatrix) {
  Eigen::MatrixXf matrix(3, 3);
  matrix << 4, 1, 0, 1, 3, 1, 0, 1, 2;
  Eigen::MatrixXf inverse;
  ASSERT_TRUE(InvertMatrix(matrix, &inverse));
  EXPECT_LT((matrix * inverse - Eigen::MatrixXf::Identity(3, 3)).norm(), 1e-5f);
  // Singular: the pseudo-inverse drops the null space.
  Eigen::MatrixXf singular(2, 2);
  // The singular values are 2 and 0. Dropping the zero one leaves a pseudo-inverse with 1/4 in
  // each entry, where dividing by it would give infinities.
  singular << 1, 1, 1, 1;
  ASSERT_TRUE(InvertMatrix(singular, &inverse));
  EXPECT_TRUE(inverse.allFinite());
  EXPECT_NEAR(inverse(0, 0), 0.25f, 1e-6f);
  ScopedSonelLog log;
  EXPECT_FALSE(InvertMatrix(Eigen::MatrixXf::Zero(2, 3), &inverse));
  EXPECT_TRUE(log.Has("Matrix inversion is only for square matrix"));
}

// A mapping that gives every mel-cepstral pdf of state 0 class 0 and pdf 1
// class 1, and the transform set whose class 0 is the identity and class 1
// transform 1 (a scaling by 2).
struct CmllrFixture {
  CmllrFixture() {
    // A key is made of model, state, stream and pdf ID, with -1 as the stream of a mel-cepstral
    // pdf. The log-F0 key below uses stream 3, the number under which ConvertF0 looks up the first
    // F0 Gaussian.
    mapping.Add(RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 0), 0);
    mapping.Add(RegressionClassMapping::MakeKey(kModelMcp, 0, -1, 1), 1);
    mapping.Add(RegressionClassMapping::MakeKey(kModelLf0, 0, 3, 1), 1);
    EXPECT_TRUE(mapping.FinalizeConstruction());
    HmmTransform* xforms = transform.mutable_hmm_xforms();
    // The position is the regression class. An entry of 0 means no change and other entries count
    // from 1, so class 1 takes the single element of transforms.
    xforms->add_classes_to_xforms(0);
    xforms->add_classes_to_xforms(1);
    *xforms->add_transforms() = MakeTransform({2}, 2.0f, 2);
    params.sample_rate = 16000;
    params.alpha = 0.42f;
  }
  RegressionClassMapping mapping;
  SpeechMorphingTransform transform;
  SynthParams params;
};

TEST(VoiceConverterTest, CmllrPathByRegressionClass) {
  CmllrFixture f;
  // The converter keeps pointers into the fixture, so f is declared first and outlives it.
  VoiceConverter converter(&f.params, &f.transform, &f.mapping);
  ASSERT_TRUE(converter.Initialize());
  std::vector<OneDimPdf> pdf = MakePdf(2);
  EXPECT_TRUE(converter.ConvertMcep(0, 0, "mcp", &pdf));  // class 0: identity
  ExpectSamePdf(pdf, MakePdf(2), 0.0f);
  // The identity left pdf at its starting values, so dimension 1 goes from mean -0.6 to -1.2 and
  // from variance 0.15 to 0.6, the variance growing by the square of the scale.
  EXPECT_TRUE(converter.ConvertMcep(1, 0, "mcp", &pdf));
  EXPECT_FLOAT_EQ(pdf[1].mean, 2.0f * MakePdf(2)[1].mean);
  EXPECT_FLOAT_EQ(pdf[1].variance, 4.0f * MakePdf(2)[1].variance);
  {
    ScopedSonelLog log;
    pdf = MakePdf(2);
    // Pdf 1 has its class in state 0, so state 3 finds no key. The aperiodicity call fails because
    // the mapping holds no entry for that model. Neither may touch pdf.
    EXPECT_FALSE(converter.ConvertMcep(1, 3, "mcp", &pdf));
    EXPECT_TRUE(log.Has("Failed to find spectral transform (state: 3, pdf ID: 1)!"));
    EXPECT_FALSE(converter.ConvertAperiodicity(0, 0, "me", &pdf));
    EXPECT_TRUE(log.Has("Failed to find mixed excitation transform (state: 0, pdf ID: 0)!"));
    ExpectSamePdf(pdf, MakePdf(2), 0.0f);
  }
  {
    // The F0 transform of class 1 has two dimensions: applied to one
    // Gaussian its bias is too long.
    F0Pdf f0;
    f0.dimensions = MakePdf(1);
    ScopedSonelLog log;
    // For pdf 1 the lookup succeeds and applying the transform fails; for pdf 2 the lookup itself
    // fails. The first message counts F0 streams from 0, the second gives the key's number, 3.
    EXPECT_FALSE(converter.ConvertF0(1, 0, "lf0", &f0));
    EXPECT_TRUE(log.Has("Failed to apply transform to LF0 stream 0"));
    EXPECT_FALSE(converter.ConvertF0(2, 0, "lf0", &f0));
    EXPECT_TRUE(log.Has("Failed to find F0 transform (state: 0, stream: 3, pdf ID: 2)!"));
    ExpectSamePdf(f0.dimensions, MakePdf(1), 0.0f);
  }
}

// A frequency-warp-and-weight transform whose warps are the identity.
FrequencyWarpAndWeightTransform IdentityWarp(int statics, double weighting) {
  // Source and target knots coincide and the linear factor is 1, so a clear change in the output
  // comes from the weighting. It has one value per static coefficient; statics = 0 leaves it
  // empty.
  FrequencyWarpAndWeightTransform odfww;
  odfww.set_linear_factor(1.0);
  for (double f : {0.8, 1.6, 2.4}) {
    odfww.add_source_frequency(f);
    odfww.add_target_frequency(f);
  }
  for (int i = 0; i < statics; ++i) odfww.add_frequency_weighting(weighting);
  return odfww;
}

TEST(OdfwwVoiceConverterTest, IdentityWarpChangesNothing) {
  constexpr int kStatics = 8;
  OdfwwVoiceConverter converter;
  ASSERT_TRUE(converter.Initialise(0.42f, 3, 16000));
  Eigen::MatrixXd means(3 * kStatics, 1), variances(3 * kStatics, 1);
  for (int i = 0; i < 3 * kStatics; ++i) {
    means(i, 0) = (i % kStatics == 0 ? 1.5 : 0.0) + 0.2 * std::sin(i);
    variances(i, 0) = 0.01 + 0.001 * i;
  }
  Eigen::MatrixXd out_means, out_variances;
  ASSERT_TRUE(converter.ConvertMcep(IdentityWarp(kStatics, 0.0), means, variances, &out_means,
                                    &out_variances));
  // The bounds leave room for numerical error: unlike class 0 of the CMLLR path, this identity
  // need not be exact.
  EXPECT_LT((out_means - means).cwiseAbs().maxCoeff(), 2e-3);
  EXPECT_LT((out_variances - variances).cwiseAbs().maxCoeff(), 2e-3);

  // The aperiodicity bands of 16 kHz.
  Eigen::MatrixXd ap_means(15, 1), ap_variances(15, 1);
  // Three sub-streams of 5 bands, with the same band means repeated in each.
  for (int i = 0; i < 15; ++i) {
    ap_means(i, 0) = -0.5 - 0.1 * (i % 5);
    ap_variances(i, 0) = 0.02;
  }
  // Aperiodicities convert without a weighting, while the same transform is refused for
  // mel-cepstra further down.
  FrequencyWarpAndWeightTransform no_weighting = IdentityWarp(0, 0.0);
  ASSERT_TRUE(converter.ConvertAperiodicities(no_weighting, ap_means, ap_variances, &out_means,
                                              &out_variances));
  EXPECT_LT((out_means - ap_means).cwiseAbs().maxCoeff(), 2e-3);
  EXPECT_LT((out_variances - ap_variances).cwiseAbs().maxCoeff(), 2e-3);
  // Without a weighting the mel-cepstral conversion fails.
  EXPECT_FALSE(converter.ConvertMcep(no_weighting, means, variances, &out_means, &out_variances));
  // A dimension that is no multiple of the sub-streams.
  EXPECT_FALSE(converter.ConvertMcep(IdentityWarp(kStatics, 0.0), means.topRows(7),
                                     variances.topRows(7), &out_means, &out_variances));
}

TEST(OdfwwVoiceConverterTest, WeightingShiftsAndPowerIsKept) {
  constexpr int kStatics = 8;
  OdfwwVoiceConverter converter;
  ASSERT_TRUE(converter.Initialise(0.42f, 3, 16000));
  // All-zero cepstra describe a flat envelope, so the output shows the effect of the weighting
  // alone.
  Eigen::MatrixXd means = Eigen::MatrixXd::Zero(3 * kStatics, 1);
  Eigen::MatrixXd variances = Eigen::MatrixXd::Constant(3 * kStatics, 1, 0.01);
  Eigen::MatrixXd out_means, out_variances;
  ASSERT_TRUE(converter.ConvertMcep(IdentityWarp(kStatics, 0.1), means, variances, &out_means,
                                    &out_variances));
  // The weighting moves the static coefficients; the energy coefficient
  // is then corrected back to the flat envelope's power.
  for (int i = 1; i < kStatics; ++i) EXPECT_NEAR(out_means(i, 0), 0.1, 2e-3) << i;
  // Without the power correction this coefficient would reach 0.1 like its neighbours. The
  // weighted terms add power, so it must end clearly below that.
  EXPECT_LT(out_means(0, 0), 0.1 - 1e-3);
  // The 8 weights apply to the statics; the other two sub-streams must stay at zero.
  for (int i = kStatics; i < 3 * kStatics; ++i) EXPECT_NEAR(out_means(i, 0), 0.0, 2e-3) << i;
}

TEST(OdfwwVoiceConverterTest, F0AndDuration) {
  OdfwwVoiceConverter converter;
  ProsodyAdaptation prosody;
  // Entry i of each list belongs to row i of the means.
  for (double v : {5.0, 5.5}) prosody.add_source_f0_mean(v);
  for (double v : {5.2, 5.5}) prosody.add_target_f0_mean(v);
  Eigen::MatrixXd means(2, 1);
  means << 5.1, 4.9;
  EXPECT_FALSE(converter.ConvertF0(prosody, &means));  // the deviations are missing
  for (int i = 0; i < 2; ++i) {
    prosody.add_source_f0_std(0.2);
    prosody.add_target_f0_std(0.3);
  }
  ASSERT_TRUE(converter.ConvertF0(prosody, &means));
  // The mean is shifted by 5.2 - 5.0 = 0.2. The deviations must be present but do not scale the
  // result: a factor of 0.3 / 0.2 would give 5.35.
  EXPECT_NEAR(means(0, 0), 5.3, 1e-9);
  EXPECT_NEAR(means(1, 0), 4.9, 1e-9);  // equal means: unchanged

  Eigen::MatrixXd durations = Eigen::MatrixXd::Constant(3, 1, 10.0);
  EXPECT_FALSE(converter.ConvertDuration(prosody, &durations));
  prosody.set_speaking_rate_source(3.0);
  prosody.set_speaking_rate_target(4.0);
  ASSERT_TRUE(converter.ConvertDuration(prosody, &durations));
  // Duration goes with the inverse of the speaking rate: 10 * 3 / 4 = 7.5.
  EXPECT_DOUBLE_EQ(durations(2, 0), 7.5);
}

TEST(VoiceConverterTest, OdfwwPathPicksNearestLocalClass) {
  constexpr int kStatics = 8;
  SynthParams params;
  params.sample_rate = 16000;
  params.alpha = 0.42f;
  SpeechMorphingTransform transform;
  FrequencyWarpAndWeightTransforms* odfww = transform.mutable_frequency_warp_weight();
  *odfww->mutable_global() = IdentityWarp(kStatics, 0.0);
  for (double prosody : {0.0}) {
    odfww->mutable_prosody()->add_source_f0_mean(prosody);
    odfww->mutable_prosody()->add_source_f0_std(1);
    odfww->mutable_prosody()->add_target_f0_mean(prosody + 0.25);
    odfww->mutable_prosody()->add_target_f0_std(1);
  }
  // Local class 1 sits at the pdf's mean and weights by 0.1; class 0 is far.
  for (double centre : {5.0, 0.0}) {
    FrequencyWarpAndWeightTransform* local = odfww->add_local();
    *local = IdentityWarp(kStatics, centre == 0.0 ? 0.1 : 0.0);
    // The class mean covers the 8 statics, so the distance leaves out the pdf's other 16 rows.
    // From a zero mean, class 0 is at 8 * 25 = 200 and class 1 at 0.
    for (int i = 0; i < kStatics; ++i) local->add_source_mcep_class_mean(centre);
  }
  // The local transform is picked by distance, not by regression class, so the mapping may be null
  // here.
  VoiceConverter converter(&params, &transform, nullptr);
  ASSERT_TRUE(converter.Initialize());
  std::vector<OneDimPdf> pdf(3 * kStatics, OneDimPdf{0.0f, 0.01f});
  ASSERT_TRUE(converter.ConvertMcep(0, 0, "mcp", &pdf));
  // A value of 0.1 shows that local class 1 was used: the global transform and class 0 have zero
  // weights and would leave 0. Coefficient 3 is read because the power correction alters
  // coefficient 0.
  EXPECT_NEAR(pdf[3].mean, 0.1f, 2e-3f);
  F0Pdf f0;
  f0.dimensions = {OneDimPdf{5.0f, 0.1f}};
  ASSERT_TRUE(converter.ConvertF0(0, 0, "lf0", &f0));
  EXPECT_FLOAT_EQ(f0.dimensions[0].mean, 5.25f);
  EXPECT_FLOAT_EQ(f0.dimensions[0].variance, 0.1f);

  int index = -1;
  EXPECT_FALSE(GetNearestOdfwwClass(
      google::protobuf::RepeatedPtrField<FrequencyWarpAndWeightTransform>(),
      Eigen::MatrixXd::Zero(2, 1), &index));
  // Two means against three variances: the shapes disagree, so the copy must be refused.
  Eigen::MatrixXd mean(2, 1), variance(3, 1);
  EXPECT_FALSE(CopyMatricesToPdf(mean, variance, &pdf));
}

TEST(VoiceConverterTest, EvaluateLinearSpline) {
  // The slopes are 2 and then 0.5. Inside, 0.5 gives 1 and 2 gives 2 + 0.5 = 2.5; outside, -1
  // gives -2 and 5 gives 3 + 2 * 0.5 = 4.
  const std::vector<float> xs = {0.0f, 1.0f, 3.0f}, ys = {0.0f, 2.0f, 3.0f};
  const struct {
    std::vector<float> xs, ys;
    float x, expected;
  } kCases[] = {
      {xs, ys, 0.5f, 1.0f},
      {xs, ys, 2.0f, 2.5f},
      {xs, ys, -1.0f, -2.0f},  // along the first segment
      {xs, ys, 5.0f, 4.0f},    // along the last segment
      {xs, ys, 3.0f, 3.0f},
      {{}, {}, 1.0f, 0.0f},
      {{2.0f}, {7.0f}, -4.0f, 7.0f},
      {{0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 4.0f}, -1.0f, 1.0f},  // duplicate first knot
      {{0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 4.0f}, 3.0f, 4.0f},   // duplicate last knot
      {{0.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 4.0f}, 0.5f, 1.5f},
  };
  for (const auto& test : kCases) {
    const float value = EvaluateLinearSpline(test.xs, test.ys, test.x);
    // Repeated knots make a segment of zero width, where a plain slope would divide by zero; this
    // catches an infinity or NaN from it.
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(value, test.expected) << test.x;
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
