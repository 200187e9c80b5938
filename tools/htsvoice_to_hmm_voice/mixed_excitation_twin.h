// The mixed-excitation twin of a converted HMM voice: the same models at
// 16 kHz with a band-aperiodicity stream, so that the mixed excitations and
// the harmonic vocoder (which know band layouts at 8, 16, 22.05 and 48 kHz
// only) can speak with a voice converted at another rate.
//
// Mel-cepstra. A mel-cepstrum c at warping a gives the log amplitude
//   log |H(w)| = sum_m c_m cos(m warp_a(w)),
// warp_a(w) = atan2((1 - a^2) sin w, (1 + a^2) cos w - 2a). The twin's
// cepstrum is the least-squares fit, at its own rate and warping, of the
// source's log envelope from 0 to 8 kHz over points evenly spaced on the
// twin's warped axis. The fit is linear, c' = M c, so every pdf moves
// exactly: the means of each window (statics, deltas, delta-deltas) by M,
// the diagonal variances to diag(M diag(v) M^T). The cepstral GV model
// (the variance of each coefficient over an utterance, and the precision
// of that variance) moves likewise, neglecting the correlations between
// the source's coefficients.
//
// Band aperiodicities. The source has none, so the twin's "me" trees are
// its log F0 trees (a leaf names the same pdf number in both streams) and
// each aperiodicity pdf follows the voicing of its log F0 pdf: a voiced one
// holds a fixed profile in dB over the bands of the 16 kHz layout, -30 dB
// (nearly periodic) up to 4 kHz, then rising linearly with the band's start
// frequency to -5 dB at 8 kHz, as breathy voices are in their upper bands;
// an unvoiced one holds 0 dB in every band (pure noise), as measured
// aperiodicities are in unvoiced speech. (With the voiced profile on
// unvoiced frames too, a band mixer gives fricatives and bursts a
// thirtieth of their noise.) Deltas have mean 0. The profile is a stand-in
// for measured aperiodicities, not a property of the speaker.
//
// Durations (in frames) and log F0 are unchanged; the frame period keeps
// its length in seconds. The twin is of voice type 5 (mel-cepstra, mixed
// excitation, F0 in Hz).
#ifndef TOOLS_HTSVOICE_TO_HMM_VOICE_MIXED_EXCITATION_TWIN_H_
#define TOOLS_HTSVOICE_TO_HMM_VOICE_MIXED_EXCITATION_TWIN_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {

constexpr int kTwinSampleRate = 16000;
constexpr float kTwinWarping = 0.42f;
constexpr int kTwinCepstra = 40;
constexpr int kTwinVoiceType = 5;

// The profile value (dB) of a band starting at `start_hz`.
float TwinBandAperiodicityDb(double start_hz);

// M (row-major, `out_size` x `in_size`) for cepstra of `in_size`
// coefficients at warping `in_alpha` and rate `in_rate` to `out_size` at
// `out_alpha` and `out_rate` (out_rate <= in_rate).
std::vector<double> MelCepstrumRateMap(int in_size, double in_alpha, double in_rate, int out_size,
                                       double out_alpha, double out_rate);

// The twin's "me" trees text: the log F0 trees `lf0_trees` as they stand.
std::string TwinAperiodicityTrees(const std::string& lf0_trees);

// Turns a converted voice (voice type kTwinVoiceType, its trees already
// holding the "me" trees of TwinAperiodicityTrees) into its twin: rate,
// frame period, warping, cepstral pools and GV, the aperiodicity pool (one
// pdf per log F0 pdf), GV and window (`window_text`, the cepstral stream's windows). False, with
// the reason in *error, when the source rate is below 16 kHz or its frame
// period does not scale to whole samples.
bool MakeMixedExcitationTwin(int source_rate, int source_period, float source_alpha,
                             const std::string& window_text, StandardHmmVoice* voice,
                             std::string* error);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // TOOLS_HTSVOICE_TO_HMM_VOICE_MIXED_EXCITATION_TWIN_H_
