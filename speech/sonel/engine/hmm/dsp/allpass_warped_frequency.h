// The first-order all-pass frequency warping of mel-cepstral analysis.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_ALLPASS_WARPED_FREQUENCY_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_ALLPASS_WARPED_FREQUENCY_H_

namespace speech {
namespace sonel {

// The angular frequency w (radians, 0 to pi) mapped through the all-pass
// z^-1 -> (z^-1 - alpha) / (1 - alpha z^-1):
// |atan2((1 - alpha^2) sin w, (1 + alpha^2) cos w - 2 alpha)|, computed in
// double precision. W(0) = 0, W(pi) = pi; alpha 0 is the identity.
float AllpassWarpedFrequency(float w, float alpha);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_ALLPASS_WARPED_FREQUENCY_H_
