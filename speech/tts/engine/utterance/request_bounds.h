// What one request may ask of the roads, bounded in one place: the pause of
// a `say` item and the word-level voice-modification factors. Every
// tokenizer passes a request's pauses and factors through these functions,
// so every road (HMM, LSTM, unit selection and the hybrids) speaks the same
// bounded request.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_

#include "speech/tts/public/voice_mod.pb.h"

namespace speech {
namespace tts {

// The longest pause a request may ask for, in seconds.
constexpr float kMaxPauseSeconds = 20.0f;

// The pause of `seconds` as it is spoken: above kMaxPauseSeconds (infinity
// included) kMaxPauseSeconds, not a number 0, each with a WARNING line;
// any other value as it is.
float BoundedPause(float seconds);

// `voice_mod` with every scale factor that is not finite dropped, with a
// WARNING line (the words keep their own pitch or duration); the road's own
// range of factors applies to the rest.
VoiceMod BoundedVoiceMod(const VoiceMod& voice_mod);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
