// speech::sonel::hmm::HmmVoiceModification: applies the markup of an
// utterance to its HMM models: word pauses and per-token duration factors
// change the state durations, per-token F0 factors shift the generated
// log F0 of voiced frames.
//
// Markup: a token's "voicemod" map holds a map "word" whose float lists
// "dur" and "f0" give the factors (first element; clamped to [0.1, 10]
// with a warning); a word's "pause" (seconds, integer or float) is
// realised on that word's models when above 0, at most 20 s. Shifted log
// F0 stays within [3.91202, 5.99146] (about 50 to 400 Hz).
//
// Specification item i belongs to model i of the UtteranceHmm and reaches
// its word and token through phoneme, syllable, word and token parents.
// Order of use: construct, Init, ModifyDurations, then one ModifyF0, then
// one ScaleF0Range (after the generation, or on the pdfs before it).
#ifndef SPEECH_SONEL_ENGINE_HMM_VOICE_MODIFICATION_HMM_VOICE_MODIFICATION_H_
#define SPEECH_SONEL_ENGINE_HMM_VOICE_MODIFICATION_HMM_VOICE_MODIFICATION_H_

#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {
namespace hmm {

class HmmVoiceModification {
 public:
  // None of the three is owned.
  HmmVoiceModification(const LinguisticUtterance& utterance, const SynthParams& params,
                       UtteranceHmm* models);

  // Checks that the models match the specifications and finds whether any
  // markup applies; false after an ERROR line for missing, empty or
  // mismatching models.
  bool Init();
  // Pauses, then duration factors, model by model, the rounding remainder
  // carried across models; recomputes the utterance's frame total. False
  // when a model cannot take its new duration, or when the total passes the
  // bound of one request (UtteranceHmm::WithinRequestBound).
  bool ModifyDurations();
  // Adds ln(F0 factor) to the static log-F0 mean of every voiced frame:
  // row v of the stream's means holds voiced frame v.
  bool ModifyF0(const BitVector& voiced, MlParameterStream* lf0) const;
  // The same on per-voiced-frame log-F0 pdfs (dimension 0).
  bool ModifyF0(const BitVector& voiced, std::vector<std::vector<OneDimPdf>>* lf0_pdfs) const;

  // Scales the f0 excursion of the tokens with an "f0_range" factor r
  // (list "word" of their "voicemod" map, clamped to [0, 4]) around the
  // utterance's mean log F0 m: x becomes m + r (x - m), within the log-F0
  // bounds. On the generated log F0 of the voiced frames (row v voiced
  // frame v), after generation; or on per-voiced-frame pdfs before it (the
  // static means so, the dynamic ones multiplied by r).
  bool ScaleF0Range(const BitVector& voiced, MlParameterStream* lf0) const;
  bool ScaleF0Range(const BitVector& voiced, std::vector<std::vector<OneDimPdf>>* lf0_pdfs) const;
  // Whether any voiced frame's token has an f0 range factor other than 1
  // (the scaling needs the whole sentence's mean).
  bool ScalesF0Range(const BitVector& voiced) const;

  // The factor of the means of window `window` (0 static, 1 and 2 the first
  // and second derivatives) of model i: 1, unless ModifyDurations made the
  // model longer by a stretch k, where 1 / k^window. A slowed model moves
  // as far as before over more frames: its trained rates of change, kept
  // over ten times the frames, would carry the frame-by-frame generation
  // of the embedded voices far past its static means. Shortened models
  // keep their rates.
  float DynamicsScale(size_t model, int window) const;

  bool active() const { return active_; }

 private:
  // Calls `shift(v, d)` for every voiced frame v of a token whose F0 factor
  // is not 1, with d = ln(factor); stops at `num_rows`.
  template <typename Shift>
  void ForEachShiftedFrame(const BitVector& voiced, size_t num_rows, Shift shift) const;
  // Calls `scale(v, r)` for every voiced frame v of a token whose f0 range
  // factor r is not 1; stops at `num_rows`.
  template <typename Scale>
  void ForEachRangedFrame(const BitVector& voiced, size_t num_rows, Scale scale) const;

  const LinguisticUtterance& utterance_;
  const SynthParams& params_;
  UtteranceHmm* models_;
  bool active_ = false;
  float frame_length_;  // seconds
  std::vector<float> stretch_;  // per model: new length / old, set by ModifyDurations
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_VOICE_MODIFICATION_HMM_VOICE_MODIFICATION_H_
