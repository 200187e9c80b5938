/*
 * Turns a log-F0 stream into F0 in Hz and, for copycat prosody, replaces or blends it with a curve
 * through target knots. For a whole sentence, GenerateF0WithProsody computes the model F0,
 * collects knots, interpolates them, applies the emphasis, clears frames that may not carry a
 * target and mixes by the sentence means. CopycatTargetF0 gets the same F0 for a window of frames
 * from the same knot collection, but only where no emphasis or mean is involved. Nothing is kept
 * between calls; a stream of voiced rows only has to be walked in frame order, since the row is
 * found by counting voiced frames.
 */
#include "speech/sonel/engine/hmm/synthesizer/f0_generator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// The lowest F0 (Hz) the copycat path keeps.
constexpr float kMinF0 = 50.0f;

// Two parallel arrays, one entry per knot, filled in rising order of position by the code here.
// Outside the knots the curve goes on along its end line: 100 at frame 10 and 200 at frame 50 give
// 95 at frame 8.
struct Knots {
  void Add(double position, float value) {
    positions.push_back(static_cast<float>(position));
    values.push_back(value);
  }
  // The piecewise-linear curve through the knots at x.
  float At(float x) const { return EvaluateLinearSpline(positions, values, x); }

  std::vector<float> positions;
  std::vector<float> values;
};

// A number (integer or float) of `map`; false when absent or no number.
bool Number(const TreeMap& map, const char* key, float* value) {
  // Every false return leaves the value untouched, which is how the alphas and the emphasis factor
  // keep the default of 1 their callers set.
  if (!map.contains(key)) return false;
  const Val* val = map.GetVal(key);
  if (val->type() == Val::INT) {
    *value = static_cast<float>(val->int_value());
  } else if (val->type() == Val::FLOAT) {
    *value = val->float_value();
  } else {
    return false;
  }
  return true;
}

// Null stands for an absent key, and callers read it as "no such control".
const TreeMap* NestedMap(const TreeMap& map, const char* key) {
  if (!map.contains(key)) return nullptr;
  return map.GetVal(key)->feats();
}

bool IsSilence(const LinguisticItem& segment) { return segment.HasString("name", "sil"); }

// The copycat target knots, segment by segment: the "val_f0_*" targets of
// F0-controlled segments, the model F0 of the others' voiced frames. Model
// F0 is read only below frame `known_end` (the log F0 of later frames is not
// generated yet); past it only F0-controlled segments are read, and only
// until a knot lies at or after `wanted_end`.
void CollectKnots(const SynthParams& params, const LinguisticUtterance& utterance,
                  const UtteranceHmm& models, const MlParameterStream& lf0,
                  const BitVector& voiced, bool full_stream, int num_frames, int known_end,
                  int wanted_end, Knots* knots) {
  static const char* const kTargetKeys[] = {"val_f0_first", "val_f0_leftmid", "val_f0_mid",
                                            "val_f0_rightmid", "val_f0_last"};
  // Indexed by utterance frame, not by position in the segment, because ModelF0 writes at absolute
  // frames.
  std::vector<float> segment_f0(num_frames, 0.0f);
  int row = 0;
  int start = 0;
  const LinguisticItem* segment = utterance.specifications()->head();
  for (size_t m = 0; m < models.models.size() && segment != nullptr;
       ++m, segment = segment->next()) {
    // Both conditions are needed: model F0 below known_end must still be read, and a window needs
    // one knot at or beyond its end to interpolate towards.
    if (start >= known_end && !knots->positions.empty() &&
        knots->positions.back() >= static_cast<float>(wanted_end)) {
      break;
    }
    const MultiSpaceModel& model = *models.models[m];
    const int frames = static_cast<int>(model.total_dur());
    // Durations may add up to more than num_frames; the clamp keeps frame indices in range while
    // start still advances by the full duration.
    const int end = std::min(start + frames, num_frames);
    const int type = model.copycat_type();
    if (type == 1 || type == 3) {
      const double s = start, n = frames;
      // Fixed places in the segment for the five targets, in the order of kTargetKeys: a segment
      // of 60 frames starting at 0 has them at 10, about 15.17, 30, 40 and 50.
      const double positions[] = {s + n / 6, s + 1.0 / 6 + n / 4, s + n / 2, s + 2 * n / 3,
                                  s + 5 * n / 6};
      const TreeMap* uf = NestedMap(segment->features(), "uf");
      for (int j = 0; j < 5 && uf != nullptr; ++j) {
        float value = 0;
        if (Number(*uf, kTargetKeys[j], &value) && value >= kMinF0) knots->Add(positions[j], value);
      }
      // The segment's model F0 is not used, but its voiced rows must be counted, or later segments
      // would read the wrong rows of a voiced-only stream.
      for (int i = start; i < end; ++i) {
        if (voiced.test(static_cast<uint32_t>(i))) ++row;
      }
    } else {
      // Splits the segment at known_end. With frames 30 to 59 and known_end 42, frames 30 to 41
      // can give knots and frames 42 to 59 only move the row on, without touching the stream.
      const int known = std::min(end, known_end);
      if (start < known) ModelF0(params, lf0, voiced, full_stream, start, known, &row, &segment_f0);
      for (int k = start; k < known; ++k) {
        if (segment_f0[k] >= kMinF0) knots->Add(k, segment_f0[k]);
      }
      for (int i = std::max(start, known); i < end; ++i) {
        if (full_stream || voiced.test(static_cast<uint32_t>(i))) ++row;
      }
    }
    start += frames;
  }
}

}  // namespace

void ModelF0(const SynthParams& params, const MlParameterStream& lf0, const BitVector& voiced,
             bool full_stream, int begin, int end, int* row, std::vector<float>* out) {
  for (int i = begin; i < end; ++i) {
    if (!voiced.test(static_cast<uint32_t>(i))) {
      (*out)[i] = 0;
      continue;
    }
    // In a voiced-only stream with frames 1 and 3 voiced, those frames read rows 0 and 1; unvoiced
    // frames consume no row.
    const int r = full_stream ? i : (*row)++;
    // Takes the first value of the row. With add_f0 10 and multiply_f0 2, a log F0 of log(100)
    // becomes 210 Hz.
    const float log_f0 = lf0.parameters[static_cast<size_t>(r) * lf0.parameter_stride];
    (*out)[i] = params.add_f0 + params.multiply_f0 * std::exp(log_f0);
  }
}


int GetProsodyControlType(const LinguisticItem& segment) {
  const TreeMap* morph = NestedMap(segment.features(), "morph");
  if (morph == nullptr) return 0;
  const bool f0 = morph->flag("f0");
  const bool duration = morph->flag("duration");
  int type = f0 && duration ? 3 : f0 ? 1 : duration ? 2 : 0;
  if (IsSilence(segment)) {
    if (type == 3) type = 2;
    if (type == 1) type = 0;
  }
  return type;
}

void F0Emphasis(const LinguisticUtterance& utterance, const UtteranceHmm& models,
                std::vector<float>* f0) {
  const int num_frames = static_cast<int>(f0->size());
  // Without this return the closing knot would land at frame -1.
  if (num_frames == 0) return;
  Knots knots;
  knots.Add(0, 1.0f);
  bool in_emphasis = false;
  double start = 0;
  const LinguisticItem* segment = utterance.specifications()->head();
  for (size_t m = 0; m < models.models.size() && segment != nullptr;
       ++m, segment = segment->next()) {
    const double frames = models.models[m]->total_dur();
    const double centre = start + frames / 2;
    const TreeMap* uf = NestedMap(segment->features(), "uf");
    // A segment that has "uf" but no "f0emph" adds no knot at all, so the curve runs straight
    // across it to the next one.
    if (uf == nullptr) {
      // Inside an open span a plain segment adds no knot either; a 1.0 here would pull the
      // emphasis down between the span's first and last word.
      if (!in_emphasis) knots.Add(centre, 1.0f);
    } else if (const TreeMap* emphasis = NestedMap(*uf, "f0emph")) {
      float factor = 1.0f;
      Number(*emphasis, "factor", &factor);
      knots.Add(centre, factor);
      if (emphasis->contains("start_word")) {
        in_emphasis = true;
      } else if (emphasis->contains("end_word")) {
        in_emphasis = false;
      }
    }
    start += frames;
  }
  knots.Add(num_frames - 1, 1.0f);
  for (int k = 0; k < num_frames; ++k) {
    float weight = knots.At(static_cast<float>(k));
    // The curve is limited, not the knots. Between factor 2 at frame 15 and 0.5 at frame 25, frame
    // 20 gets 1.25; raising the second knot to 1 beforehand would give 1.5.
    if (weight < 1.0f) weight = 1.0f;
    (*f0)[k] *= weight;
  }
}

bool F0NeedsWholeSentence(const LinguisticUtterance& utterance, const UtteranceHmm& /*models*/,
                          const TreeMap* prosody) {
  if (prosody == nullptr || !prosody->flag("copycat")) return false;
  float alpha = 1.0f;
  // With both alphas at 1 the means cancel out of the mixing formula and leave the target itself,
  // so frames can be computed independently. An absent alpha counts as 1.
  if ((Number(*prosody, "f0_alpha_e", &alpha) && alpha != 1.0f) ||
      (Number(*prosody, "f0_alpha_m", &alpha) && alpha != 1.0f)) {
    return true;
  }
  for (const LinguisticItem* segment = utterance.specifications()->head(); segment != nullptr;
       segment = segment->next()) {
    const TreeMap* uf = NestedMap(segment->features(), "uf");
    // Emphasis needs the full path because CopycatTargetF0 does not apply it.
    if (uf != nullptr && NestedMap(*uf, "f0emph") != nullptr) return true;
  }
  return false;
}

void CopycatEdges(const SynthParams& params, int num_frames, int begin, int end,
                  std::vector<float>* f0) {
  // 35 ms in whole frames, rounded down: 16000 Hz with 80-sample frames gives 7. An utterance of
  // 30 frames then keeps frames 7 to 23, and one of 10 keeps none.
  const int margin = static_cast<int>(static_cast<double>(params.sample_rate) * 0.035 /
                                      static_cast<double>(params.frame_period));
  for (int k = begin; k < end; ++k) {
    if (k < margin || k > num_frames - margin || (*f0)[k] < kMinF0) (*f0)[k] = 0;
  }
}

bool GenerateF0WithProsody(const SynthParams& params, const LinguisticUtterance& utterance,
                           const UtteranceHmm& models, const MlParameterStream& lf0,
                           const BitVector& voiced, int num_frames, const TreeMap* prosody,
                           bool full_stream, std::vector<float>* f0) {
  // A negative count would turn into a huge vector size.
  if (num_frames < 0) num_frames = 0;
  std::vector<float> model_f0(num_frames, 0.0f);
  int row = 0;
  ModelF0(params, lf0, voiced, full_stream, 0, num_frames, &row, &model_f0);
  if (prosody == nullptr || !prosody->flag("copycat")) {
    *f0 = std::move(model_f0);
    return true;
  }

  Knots knots;
  CollectKnots(params, utterance, models, lf0, voiced, full_stream, num_frames, num_frames,
               num_frames, &knots);

  // Without knots every frame aims at 50 Hz, the lowest value that still passes the check below.
  std::vector<float> target(num_frames, kMinF0);
  if (knots.values.size() == static_cast<size_t>(num_frames)) {
    target = knots.values;
  } else if (!knots.values.empty()) {
    for (int k = 0; k < num_frames; ++k) target[k] = knots.At(static_cast<float>(k));
  }
  // Emphasis comes before the clearing, so the 50 Hz limit applies to the raised value: a target
  // of 45 with weight 1.2 becomes 54 and stays.
  F0Emphasis(utterance, models, &target);

  // No targets within 35 ms of either end; signed, so that short
  // utterances lose every target.
  const int margin = static_cast<int>(static_cast<double>(params.sample_rate) * 0.035 /
                                      static_cast<double>(params.frame_period));
  for (int k = 0; k < num_frames; ++k) {
    const bool keep = voiced.test(static_cast<uint32_t>(k)) && k >= margin &&
                      k <= num_frames - margin && target[k] >= kMinF0;
    if (!keep) target[k] = 0;
  }

  float alpha_e = 1.0f, alpha_m = 1.0f;
  Number(*prosody, "f0_alpha_e", &alpha_e);
  Number(*prosody, "f0_alpha_m", &alpha_m);
  // Checked before anything is written to f0, which keeps the caller's values intact on failure.
  if (alpha_e > 1 || alpha_e < 0 || alpha_m > 1 || alpha_m < 0) {
    SONEL_ERROR("HMM f0 generator: Incorrect values of '0 <= alpha <= 1'");
    return false;
  }

  // Both means run over voiced frames only. Voiced frames whose target was cleared still count,
  // with 0, and so lower the target mean.
  double sum_model = 0, sum_target = 0;
  int num_voiced = 0;
  for (int k = 0; k < num_frames; ++k) {
    if (!voiced.test(static_cast<uint32_t>(k))) continue;
    sum_model += model_f0[k];
    sum_target += target[k];
    ++num_voiced;
  }
  std::vector<float> out(num_frames, 0.0f);
  if (num_voiced > 0) {
    const float mean_model = static_cast<float>(sum_model / num_voiced);
    const float mean_target = static_cast<float>(sum_target / num_voiced);
    for (int k = 0; k < num_frames; ++k) {
      if (!voiced.test(static_cast<uint32_t>(k))) continue;
      const float model_excursion = model_f0[k] - mean_model;
      // Moves level and excursion separately. With means 100 (model) and 150 (target), model F0
      // 110, target 170, alpha_m 1 and alpha_e 0.5, the result is 100 + 50 + 10 + (20 - 10) * 0.5
      // = 165. Both alphas at 0 return the model's 110, both at 1 the target's 170.
      const float value = mean_model + (mean_target - mean_model) * alpha_m + model_excursion +
                          ((target[k] - mean_target) - model_excursion) * alpha_e;
      out[k] = value < kMinF0 ? 0.0f : value;
    }
  }
  *f0 = std::move(out);
  return true;
}

bool CopycatTargetsNeeded(const UtteranceHmm& models, const TreeMap* prosody) {
  if (prosody == nullptr || !prosody->flag("copycat")) return false;
  // Tests the same types for which CollectKnots reads "val_f0_*" values; the two have to stay in
  // step.
  for (const MultiSpaceModel* model : models.models) {
    if (model->copycat_type() == 1 || model->copycat_type() == 3) return true;
  }
  return false;
}

void CopycatTargetF0(const SynthParams& params, const LinguisticUtterance& utterance,
                     const UtteranceHmm& models, const MlParameterStream& lf0,
                     const BitVector& voiced, bool full_stream, int num_frames, int begin,
                     int end, int known_end, std::vector<float>* f0) {
  Knots all;
  CollectKnots(params, utterance, models, lf0, voiced, full_stream, num_frames, known_end, end,
               &all);
  // Only the knots about the frames: from the last at or before `begin`
  // (two at least, so that the curve past the last knot extends the same
  // line) to the first after `end`, so that the curve is the one through all.
  const int size = static_cast<int>(all.positions.size());
  int first = 0;
  while (first + 1 < size && all.positions[first + 1] <= static_cast<float>(begin)) ++first;
  // For knots at 10, 30, 50 and 70, a window from 32 to 45 uses 30 and 50. One from 80 to 90 would
  // start at the last knot alone, so the start moves back to 50 to keep the slope. With a single
  // knot the outer max holds the index at 0.
  first = std::max(0, std::min(first, size - 2));
  int last = first;
  while (last + 1 < size && all.positions[last] <= static_cast<float>(end)) ++last;
  Knots knots;
  // The i < size test matters when there are no knots, as first and last are then both 0.
  for (int i = first; i <= last && i < size; ++i) knots.Add(all.positions[i], all.values[i]);
  const int margin = static_cast<int>(static_cast<double>(params.sample_rate) * 0.035 /
                                      static_cast<double>(params.frame_period));
  for (int k = begin; k < end; ++k) {
    const float target = knots.values.empty() ? kMinF0 : knots.At(static_cast<float>(k));
    // The same conditions as in GenerateF0WithProsody, with margins measured from the ends of the
    // utterance, not of the window; a difference would make windowed and whole-sentence F0
    // disagree.
    const bool keep = voiced.test(static_cast<uint32_t>(k)) && k >= margin &&
                      k <= num_frames - margin && target >= kMinF0;
    (*f0)[k] = keep ? target : 0.0f;
  }
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
