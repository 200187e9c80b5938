// The LSTM voice's frames made from the HMM teacher's generated parameters:
// 16 kHz, 5 ms, 40 mel-cepstra warped with 0.42 (dsp type 38, as the
// vocoding tool's synthetic voice), 5 band aperiodicities, log F0 and one
// voicing value, in that order (kFrameSize values).
//
//  - Mel-cepstra: the teacher's log envelope (45 coefficients warped with
//    0.45 over 32 kHz) evaluated on a grid from 0 to 8 kHz and refitted by
//    least squares with the mel-cepstrum converter.
//  - Log F0 (natural log of Hz): the teacher's, interpolated linearly
//    through unvoiced runs; runs at either end take the nearest voiced
//    value, and an utterance without voiced frames the fallback.
//    The student's c0 then gets kLevelOffset, measured on six held-out
//    sentences through the harmonic vocoder at 16 kHz: without it the
//    frames play at full scale (clipped peaks, RMS 0.22 to 0.24 against
//    the HMM road's 0.06 to 0.08); with it at RMS 0.060 to 0.075 (the HMM
//    road 0.061 to 0.076), peaks below 0.45.
//  - Voicing: +1 voiced, -1 unvoiced.
//  - Aperiodicities (dB): the teacher's voice has none. Voiced frames get
//    kVoicedAperiodicityDb, rising with frequency like the vocoding tool's
//    synthetic voice (mostly periodic below 2 kHz, noisier towards 8 kHz);
//    unvoiced frames get 0 dB (wholly aperiodic).
#ifndef TOOLS_LSTM_TEACHER_DATA_TEACHER_FRAMES_H_
#define TOOLS_LSTM_TEACHER_DATA_TEACHER_FRAMES_H_

#include <vector>

#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"

namespace lstm_teacher_data {

constexpr int kTeacherMcep = 45;
constexpr float kTeacherAlpha = 0.45f;
constexpr int kMcep = 40;
constexpr float kAlpha = 0.42f;
constexpr int kBands = 5;
constexpr int kFrameSize = kMcep + kBands + 2;  // ... log F0, voicing
constexpr float kLevelOffset = -1.9f;  // measured, see above
constexpr float kVoicedAperiodicityDb[kBands] = {-30.0f, -24.0f, -16.0f, -9.0f, -4.0f};

// The refit of the teacher's envelope below half its sample rate (8 of 16
// kHz for a 32 kHz teacher) as the student's mel-cepstrum.
class EnvelopeRefit {
 public:
  // `grid`: evaluation points from 0 to 8 kHz (at least 2). False (after
  // the converter's ERROR line) for a bad grid or warping.
  bool Initialize(int grid = 257);
  // kTeacherMcep coefficients in, kMcep out.
  void Refit(const float* teacher, float* student) const;

 private:
  // grid x kTeacherMcep: the teacher's log envelope on the grid.
  Eigen::MatrixXf teacher_to_log_;
  // kMcep x grid: the least-squares mel-cepstrum of the student.
  Eigen::MatrixXf log_to_student_;
};

// Log F0 per frame, interpolated through the unvoiced frames.
std::vector<float> InterpolateLogF0(const std::vector<float>& log_f0,
                                    const std::vector<bool>& voiced, float fallback);

// One student frame (kFrameSize values) from a refitted mel-cepstrum (its
// c0 moved by kLevelOffset), the interpolated log F0 and the teacher's
// voicing.
void StudentFrame(const float* mcep, float log_f0, bool voiced, float* frame);

}  // namespace lstm_teacher_data

#endif  // TOOLS_LSTM_TEACHER_DATA_TEACHER_FRAMES_H_
