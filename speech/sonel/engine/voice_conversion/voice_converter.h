// speech::sonel::hmm::VoiceConverter: adapts the Gaussian pdfs of an HMM
// voice to another speaker while an utterance's models are set up, one pdf
// at a time, for the mel-cepstral, aperiodicity (mixed excitation) and
// log-F0 streams. A request without a morphing transform converts nothing.
// A transform with frequency-warp-and-weight transforms is applied by the
// OdfwwVoiceConverter; otherwise its block-diagonal linear (CMLLR)
// transforms are chosen per pdf through the voice's regression classes.
//
// Also here: the small linear algebra of the CMLLR path and the
// piecewise-linear spline that F0 emphasis evaluates.
#ifndef SPEECH_SONEL_ENGINE_VOICE_CONVERSION_VOICE_CONVERTER_H_
#define SPEECH_SONEL_ENGINE_VOICE_CONVERSION_VOICE_CONVERTER_H_

#include <string>
#include <vector>

#include "Eigen/Dense"
#include "speech/sonel/engine/hmm/core/regression_class_mapping.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/sonel/engine/voice_conversion/odfww_voice_converter.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"

namespace speech {
namespace sonel {
namespace hmm {

class VoiceConverter {
 public:
  // None of the three is owned; transforms may be null (no morphing).
  VoiceConverter(const SynthParams* sp, const SpeechMorphingTransform* transforms,
                 const RegressionClassMapping* class_mapping);

  // With a transform, prepares the frequency warpers for the voice's
  // all-pass constant and sample rate.
  bool Initialize();

  // Each converts the pdf in place; false (pdf unchanged, except the F0
  // Gaussians converted before a failing one) after an ERROR line.
  bool ConvertMcep(int pdf_id, int state, const std::string& model_name,
                   std::vector<OneDimPdf>* pdf);
  bool ConvertAperiodicity(int pdf_id, int state, const std::string& model_name,
                           std::vector<OneDimPdf>* pdf);
  bool ConvertF0(int pdf_id, int state, const std::string& model_name, F0Pdf* f0_pdf);

  static constexpr int kNumberSubStreams = 3;

 private:
  bool ApplyLinearTransform(int index, std::vector<OneDimPdf>* pdf) const;

  const SynthParams* sp_;
  const SpeechMorphingTransform* transforms_;
  const RegressionClassMapping* class_mapping_;
  OdfwwVoiceConverter odfww_voice_converter_;
};

// The piecewise-linear function through (xs[i], ys[i]) at x, extrapolated
// along the first or last segment. No knots give 0, one knot its value; on
// a segment of zero width the value of the nearer knot side is held.
float EvaluateLinearSpline(const std::vector<float>& xs, const std::vector<float>& ys, float x);

// The local transform whose source class mean is nearest (squared
// Euclidean distance over the class mean's dimensions) to mean's first
// column; the first of equal distances wins. False without candidates.
bool GetNearestOdfwwClass(
    const google::protobuf::RepeatedPtrField<FrequencyWarpAndWeightTransform>& local_transforms,
    const Eigen::MatrixXd& mean, int* index);

// A pdf as one column of means and one of variances, and back.
bool CopyPdfToMatrices(const std::vector<OneDimPdf>& pdf, Eigen::MatrixXd* mean,
                       Eigen::MatrixXd* variance);
bool CopyMatricesToPdf(const Eigen::MatrixXd& mean, const Eigen::MatrixXd& variance,
                       std::vector<OneDimPdf>* pdf);

// The pseudo-inverse V W+ U' of a square matrix by singular value
// decomposition; singular values below 1e-8 of the largest count as zero.
// False for a matrix that is not square or a decomposition that does not
// converge.
bool InvertMatrix(const Eigen::MatrixXf& matrix, Eigen::MatrixXf* inverse);

// Applies the block-diagonal transform A and bias b to diagonal Gaussians:
// variances become the diagonal of A diag(variances) A' (with
// accurate_diagonal, the reciprocal diagonal of its inverse), means
// A (means - b) block by block; dimensions after the last block keep their
// means. Nothing is written on failure.
bool ApplyTransformCmllr(const LinearTransformProto& transform, bool accurate_diagonal,
                         std::vector<float>* means, std::vector<float>* variances);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOICE_CONVERSION_VOICE_CONVERTER_H_
