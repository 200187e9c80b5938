/*
 * Adjusts the Gaussians of an utterance's HMM by the error between generated and natural tracks.
 * Init must come first: it sums errors and frame counts per stream, state index and pdf id. Update
 * then shifts the means and variances of every state by the averaged errors, and afterwards copies
 * the new values, frame by frame, into the parameter streams. Errors are keyed by the natural
 * track's name, while generated tracks, pdf lists and streams use the short name.
 */
#include "speech/sonel/engine/hmm/math/lmge_algo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Each natural name must begin with its stream's name and "_", because UpdateModels cuts at the
// first "_" to find the stream.
const char kSpectrum[] = "spectrum";
const char kMe[] = "me";
const char kSpectrumNatural[] = "spectrum_natural_align";
const char kMeNatural[] = "me_natural_align";

const Track* FindTrack(const StringHashMap<Track*>& tracks, const std::string& key) {
  auto it = tracks.find(key);
  return it == tracks.end() ? nullptr : it->second;
}

}  // namespace

// Limits both ends so that results fit a float: 4 gives 0.25, 0 gives 1e37, and 1e19 or more gives
// 0. At the extremes a second call does not restore the input.
double InvertVariance(double x) {
  if (x >= 1e19 || x <= -1e19) return 0.0;
  if (x >= 0.0 && x <= 1e-19) return 1e37;
  if (x < 0.0 && x >= -1e-19) return -1e37;
  return 1.0 / x;
}

LmgeAlgo::LmgeAlgo(const BitVector& frame_mask, const StringHashMap<Track*>& tracks,
                   const StringHashMap<MlParameterStream*>& streams,
                   const UtteranceMgeWeightTcCmp& weights)
    : frame_mask_(frame_mask), tracks_(tracks), streams_(streams), weights_(weights) {}

bool LmgeAlgo::Init(const StringHashMap<std::vector<LmgePdf>>& pdf_lists) {
  const char* pairs[2][2] = {{kSpectrum, kSpectrumNatural}, {kMe, kMeNatural}};
  for (int p = 0; p < 2; ++p) {
    const Track* generated = FindTrack(tracks_, pairs[p][0]);
    const Track* natural = FindTrack(tracks_, pairs[p][1]);
    auto list = pdf_lists.find(pairs[p][0]);
    if (generated == nullptr || natural == nullptr || list == pdf_lists.end()) {
      // The spectrum is required; "me" is left out without an error when a track or its list is
      // absent.
      if (p > 0) continue;
      SONEL_ERROR("No generated or natural spectrum track for LMGE");
      return false;
    }
    const int dimension = std::min(generated->num_channels(), natural->num_channels());
    // Frames beyond the shortest of the three are ignored: 100, 98 and 99 give 98.
    const int frames = std::min({generated->num_frames(), natural->num_frames(),
                                 static_cast<int>(list->second.size())});
    for (int f = 0; f < frames; ++f) {
      Error(pairs[p][1], dimension, list->second[f], *generated, *natural, f);
    }
  }
  return true;
}

void LmgeAlgo::Error(const std::string& key, int dimension, const LmgePdf& pdf,
                     const Track& generated, const Track& natural, int frame) {
  std::vector<double>& mean = mean_errors_[key][pdf.state][pdf.pdf];
  std::vector<double>& variance = variance_errors_[key][pdf.state][pdf.pdf];
  if (mean.empty()) mean.assign(dimension, 0.0);
  if (variance.empty()) variance.assign(dimension, 0.0);
  // Counted before the mask test, so masked frames add no error but still enlarge the divisor: ten
  // frames with four masked give the sum of six divided by ten.
  ++counts_[key][pdf.state][pdf.pdf];
  if (static_cast<uint32_t>(frame) >= frame_mask_.size() ||
      !frame_mask_.test(static_cast<uint32_t>(frame))) {
    return;
  }
  const std::vector<double>& w = weights_.weights();
  // A frame beyond the weight list counts in full; a weight of 0.25 leaves a scale of 0.75, and a
  // weight of 1 removes the frame's error.
  const double scale = 1.0 - (static_cast<size_t>(frame) < w.size() ? w[frame] : 0.0);
  const int d = std::min({dimension, static_cast<int>(mean.size())});
  for (int i = 0; i < d; ++i) {
    // With generated 1.5, natural 1.0, target 1.2 and scale 1, e is 0.5, so the mean sum grows by
    // 0.5 and the variance sum by 0.5 * 0.2 = 0.1.
    const double e = double{generated.value(frame, i)} - natural.value(frame, i);
    const double target = i < static_cast<int>(pdf.mean.size()) ? pdf.mean[i] : 0.0;
    mean[i] += e * scale;
    variance[i] += e * scale * (target - natural.value(frame, i));
  }
}

int LmgeAlgo::Dimension(const std::string& key) const {
  const Track* track = FindTrack(tracks_, key);
  // A missing track has dimension 0, which turns the update loops into no-ops.
  return track == nullptr ? 0 : track->num_channels();
}

// Applies the averaged errors of state index j and the state's own pdf id. States in different
// models that share both get the same shift.
bool LmgeAlgo::UpdateStream(const std::string& key, int j, MultiSpaceState* state) {
  std::vector<OneDimPdf>* pdf;
  int id;
  if (key == kSpectrumNatural) {
    pdf = &state->mcep_pdf;
    id = state->mcep_pdf_id;
  } else if (key == kMeNatural) {
    pdf = &state->me_pdf;
    id = state->me_pdf_id;
  } else {
    SONEL_ERROR("Unknown stream name \"%s\"", key.c_str());
    return false;
  }
  auto counts = counts_.find(key);
  // Lookups use find so that nothing is inserted; a pdf that no frame used keeps its values, and
  // that counts as success.
  if (counts == counts_.end()) return true;
  auto by_state = counts->second.find(j);
  if (by_state == counts->second.end()) return true;
  auto by_pdf = by_state->second.find(id);
  if (by_pdf == by_state->second.end() || by_pdf->second == 0) return true;
  const double n = by_pdf->second;
  // These entries exist, because Error creates them together with the count.
  const std::vector<double>& mean_error = mean_errors_[key][j][id];
  const std::vector<double>& variance_error = variance_errors_[key][j][id];
  const int d = std::min({Dimension(key), static_cast<int>(pdf->size()),
                          static_cast<int>(mean_error.size())});
  for (int i = 0; i < d; ++i) {
    OneDimPdf& g = (*pdf)[i];
    // A mean of 2.0 with an error sum of 1.5 over 3 frames becomes 1.5.
    g.mean = static_cast<float>(g.mean - mean_error[i] / n);
    const double variance = g.variance;
    const double precision = InvertVariance(variance);
    if (precision == 0.0) {
      g.variance = 1e37f;  // an infinite variance stays infinite
      continue;
    }
    // The negated test also skips a NaN; the mean has already moved by then.
    if (!(precision > 0.0)) continue;  // no log of a negative precision
    // The step is taken on the log of the precision, so the result cannot turn negative. Variance
    // 0.5, error sum 0.4 and n = 2 give 2 * exp(-0.1), about 1.81, hence a variance of about 0.55.
    const double moved = std::exp(std::log(precision) - variance * variance_error[i] / n);
    g.variance = static_cast<float>(InvertVariance(moved));
  }
  return true;
}

bool LmgeAlgo::UpdateModels(const std::string& key, const UtteranceHmm& utterance_hmm) {
  const bool spectrum = key == kSpectrumNatural;
  if (!spectrum && key != kMeNatural) {
    SONEL_ERROR("Unknown stream name \"%s\"", key.c_str());
    return false;
  }
  // "spectrum_natural_align" becomes "spectrum", and "me_natural_align" becomes "me".
  auto found = streams_.find(key.substr(0, key.find('_')));
  if (found == streams_.end() || found->second == nullptr) return true;
  MlParameterStream* stream = found->second;
  if (stream->matrices.means == nullptr || stream->matrices.precisions == nullptr) return true;
  // Columns from static_size onwards are left as they were.
  const int d = std::min(Dimension(key), stream->static_size);
  // Runs on across states and models: durations 3 and 2 fill frames 0-2 and 3-4.
  int frame = 0;
  for (const MultiSpaceModel* model : utterance_hmm.models) {
    for (const MultiSpaceState& state : model->states()) {
      const std::vector<OneDimPdf>& pdf = spectrum ? state.mcep_pdf : state.me_pdf;
      const int k_end = std::min(d, static_cast<int>(pdf.size()));
      for (uint32_t t = 0; t < state.duration; ++t, ++frame) {
        // Durations may add up to more frames than the stream holds; the surplus is dropped.
        if (frame >= stream->num_frames) return true;
        float* mean = stream->matrices.means +
                      static_cast<size_t>(frame) * stream->matrices.mean_stride;
        float* precision = stream->matrices.precisions +
                           static_cast<size_t>(frame) * stream->matrices.precision_stride;
        for (int k = 0; k < k_end; ++k) {
          mean[k] = pdf[k].mean;
          precision[k] = static_cast<float>(InvertVariance(pdf[k].variance));
        }
      }
    }
  }
  return true;
}

bool LmgeAlgo::Update(UtteranceHmm* utterance_hmm) {
  for (MultiSpaceModel* model : utterance_hmm->models) {
    for (uint32_t j = 0; j < model->num_states(); ++j) {
      MultiSpaceState* state = model->mutable_state(j);
      if (!UpdateStream(kSpectrumNatural, static_cast<int>(j), state) ||
          !UpdateStream(kMeNatural, static_cast<int>(j), state)) {
        return false;
      }
    }
  }
  // Comes after the loop over all models, so the streams receive only updated Gaussians.
  return UpdateModels(kSpectrumNatural, *utterance_hmm) && UpdateModels(kMeNatural, *utterance_hmm);
}

const LmgeAlgo::ErrorMap& LmgeAlgo::delta_m(const std::string& key) const {
  // Allocated once and never freed, so the returned reference stays valid. A key without errors,
  // such as the short name "spectrum", gets this empty map.
  static const ErrorMap* const kEmpty = new ErrorMap;
  auto it = mean_errors_.find(key);
  return it == mean_errors_.end() ? *kEmpty : it->second;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
