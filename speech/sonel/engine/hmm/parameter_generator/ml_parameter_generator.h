// speech::sonel::hmm::MlParameterGenerator: maximum-likelihood parameter
// generation of one stream of an utterance. From the per-frame Gaussian
// means and precisions of the static and dynamic features it solves, one
// static dimension at a time, the banded normal equations of the dynamic
// windows for the static trajectory. With a global-variance (GV) model it
// then scales the trajectory to the variance the model expects, refines it
// by at most gv.max_steps steps that never lower the joint objective (HMM
// log-likelihood / (windows x frames) plus GV log-likelihood) and blends it
// into the ML trajectory on selected frames. An utterance whose ML
// trajectories vary less than kMinGvShare of the GV means (a word said
// over and over) is asked for a proportionally lower variance, and no
// frame is taken further than kMaxGvDeviations from the utterance mean.
//
// Use, per utterance and stream: set vector_size, static_size, num_frames
// and windows; EstimateSize; hand Initialize a zero-filled slice of `size`
// floats (the streams of an utterance may follow each other in one
// buffer); fill means and precisions (inverse variances); set gv.gv_weight
// and gv.max_steps; Run; read parameters.
#ifndef SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_ML_PARAMETER_GENERATOR_H_
#define SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_ML_PARAMETER_GENERATOR_H_

#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/core/gv_model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"

namespace speech {
namespace sonel {
namespace hmm {

// The least share of the variance its GV model expects that the ML
// trajectories of a stream have in a sentence, over the GV dimensions
// together (the sum of their variances against the sum of the GV means,
// over the speech frames; slt's cepstra: 0.37 and more in ordinary
// sentences, one-word answers the lowest, 0.55 and more in most; its log F0
// 0.33 and more; a short word said eighty times: 0.07 to 0.17). Below it the GV
// asks for share / kMinGvShare of each GV mean: the variance is raised by
// the factor that raises a sentence at kMinGvShare. Asked for the full GV
// means, such an utterance gets the missing variance where the HMM objects
// least, in a few frames (the phrase-final word), whose spectra then
// overflow the synthesis filter.
constexpr double kMinGvShare = 0.3;

// The share of its GV means that the GV asks of an utterance whose
// trajectories vary `variance` over the GV dimensions together, where
// their GV means sum to `expected`: 1, or share / kMinGvShare below
// kMinGvShare (1 when nothing is expected).
double GvTargetShare(double variance, double expected);

// How far from the utterance mean, in standard deviations of the variance
// it asks for, a GV that raises the variance of a dimension may take a
// frame (unless its ML value lies further out, where it stays). In a long
// utterance a single frame barely moves the utterance variance, so nothing
// else keeps the GV from driving the frames the HMM holds weakly (a
// phrase-final word) to spectra that overflow the filter. slt's ordinary
// sentences reach 5.2 of them without the limit.
constexpr float kMaxGvDeviations = 6.0f;

// The solver's arrays, all inside the stream's work area.
struct MlAlgoMatrixStructures {
  // T x vector_size; frame t, window d, dimension m at
  // [t * mean_stride + d * static_size + m].
  float* means = nullptr;
  int mean_stride = 0;
  float* precisions = nullptr;  // same layout, inverse variances
  int precision_stride = 0;
  // T x band_width: row t holds the diagonal and the elements right of it
  // of the symmetric band matrix.
  float* wuw = nullptr;
  int band_stride = 0;
  float* wum = nullptr;   // T
  float* work = nullptr;  // T
};

// Per static dimension the count, sum and sum of squares of the values of
// frames generated before (window-by-window generation), which the GV's
// variance takes in with the rows it generates.
struct GvHistory {
  std::vector<double> count, sum, squares;
  void Clear(int dimensions) {
    count.assign(dimensions, 0.0);
    sum.assign(dimensions, 0.0);
    squares.assign(dimensions, 0.0);
  }
  void Add(int m, float value) {
    count[m] += 1;
    sum[m] += value;
    squares[m] += static_cast<double>(value) * value;
  }
};

// The GV arrays and settings of a stream.
struct GlobalVarianceParameters {
  float* trajectory = nullptr;    // working copy of one dimension
  float* gv_mean = nullptr;       // static_size: expected utterance variance
  float* gv_precision = nullptr;  // static_size: weight of the GV term
  float gv_weight = 0;            // share of the GV trajectory in the result
  unsigned max_steps = 0;         // gradient steps
  // Frames left out of the utterance variance (bit set), or null. The
  // converters mark silences and pauses: a voice's GV model holds the
  // variances of its training sentences' speech frames, and counted, the
  // silences around a short word would set the utterance mean the GV
  // scales from near the silence, taking the word's spectra away from it
  // until they overflow the synthesis filter. Not owned.
  const BitVector* pauses = nullptr;
  // The frames before the rows that count in the utterance variance, or
  // null: their ML values, which the scaling takes in, and their final
  // values, which the steps take in. Run adds the ML values of its first
  // ml_record_rows rows (not pauses) to ml_record when it is not null.
  // Not owned.
  const GvHistory* ml_history = nullptr;
  const GvHistory* history = nullptr;
  GvHistory* ml_record = nullptr;
  int ml_record_rows = 0;
  // The frame of pauses (and of Run's gv_frames) that row 0 of the stream
  // is: 0, or the first frame of a window of window-by-window generation.
  int first_frame = 0;
};

// One term of an interior row of the normal equations: frame t + j of
// window d adds u = coef * precision to wum and u * other to row[k] for each
// of its entries.
struct MlNormalTerm {
  int d = 0;
  int j = 0;
  float coef = 0;
  int first_entry = 0;
  int end_entry = 0;
};
struct MlNormalEntry {
  int k = 0;
  float other = 0;
};

struct MlParameterStream {
  MlParameterStream() = default;
  MlParameterStream(const MlParameterStream&) = delete;
  MlParameterStream& operator=(const MlParameterStream&) = delete;

  // Sets band_width (1 without dynamic windows, else 2 * max_width + 1) and
  // size, the floats of work area the stream needs:
  // 2 T V + T W + 2 T + T S, plus T + 2 S with a GV model. `windows` must
  // be set.
  void EstimateSize(int num_frames, int vector_size, int static_size, const gv::Model* gv_model);

  // Points the arrays into `buffer` (at least `size` floats, zero-filled)
  // in the order means, precisions, wuw, work, wum, parameters and, with a
  // GV model, trajectory, gv_mean, gv_precision; copies the model's means
  // into gv_mean and its variance array, as it is, into gv_precision, and
  // sizes gv_scratch.
  void Initialize(float* buffer, const gv::Model* gv_model);

  int size = 0;
  int vector_size = 0;
  int static_size = 0;
  int band_width = 0;
  int num_frames = 0;
  const DynamicWindow* windows = nullptr;
  // T x static_size, frame-major: [t * parameter_stride + m].
  float* parameters = nullptr;
  int parameter_stride = 0;
  MlAlgoMatrixStructures matrices;
  GlobalVarianceParameters gv;
  // Whether the dynamic windows that reach past the first or the last row
  // are left out of the normal equations (as if their precisions were 0):
  // set for the rows of a range, which go on in the sentence, so that a
  // delta cut off at the range's end does not draw the trajectory to 0.
  bool only_whole_windows = false;
  // One vector per frame for the pole-scaling postfilter; owned.
  std::vector<std::vector<float>> frame_factors;
  // With a GV model, (2 + band_width) T floats of scratch for the GV steps
  // (R x, R d and a copy of R), sized by Initialize (so that Run allocates
  // nothing); owned.
  std::vector<float> gv_scratch;
  // The terms of the interior rows of the normal equations, worked out by
  // each solve of a dimension; owned.
  std::vector<MlNormalTerm> normal_terms;
  std::vector<MlNormalEntry> normal_entries;
};

class MlParameterGenerator {
 public:
  explicit MlParameterGenerator(const SynthParams& params) : params_(params) {}

  // Generates `parameters` for every static dimension. GV is applied when
  // use_gv is set, the stream has a GV model and gv_weight is not 0 (a
  // weight of 0 costs no GV work), to the first dimension only with
  // gv_on_first_dimension, and blended only into the frames whose
  // bit is set in gv_frames (all frames when it is null). A dimension whose
  // trajectory has (almost) no variance keeps its ML values. The variance,
  // its scaling and the GV steps cover the frames that are not in
  // gv.pauses; pause frames keep their ML values. False after an
  // ERROR line for a stream without a band width or a matrix that is not
  // positive definite; the dimensions before the failing one are generated.
  // A cancelled request (mirel::Cancelled, seen before each dimension)
  // stops it with false and no ERROR line.
  bool Run(MlParameterStream* stream, bool use_gv, bool gv_on_first_dimension,
           const BitVector* gv_frames) const;
  bool Run(MlParameterStream* stream, bool use_gv, bool gv_on_first_dimension) const {
    return Run(stream, use_gv, gv_on_first_dimension, nullptr);
  }

  // The quantities of a minimum-generation-error gradient against
  // `target` (per frame the static_size target values): per dimension the
  // windowed solution of R y = c - target and the windowed trajectory c,
  // each T x N values (window d of frame t at d + t N). False when a
  // factorisation fails or the target is shorter than the stream.
  bool AccMge(MlParameterStream* stream, const std::vector<std::vector<float>>& target,
              std::vector<std::vector<float>>* out_error_gradient,
              std::vector<std::vector<float>>* out_trajectory) const;

 private:
  const SynthParams& params_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PARAMETER_GENERATOR_ML_PARAMETER_GENERATOR_H_
