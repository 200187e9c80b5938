// What one request may ask of the roads, bounded in one place: the pause of
// a `say` item, the word-level voice-modification factors, the sum of a
// request's pauses, and what the models may make of a request. Every
// tokenizer passes a request's pauses and factors through these functions,
// so every road (HMM, LSTM, unit selection and the hybrids) speaks the same
// bounded request; the LSTM roads bound predicted durations and frames, HMM
// synthesis an utterance's frames before it makes them, and the engine-core
// synthesis stages the audio they emit, by the constants below, so that
// neither a request nor a damaged model can make a road run without end or
// hold more memory than a long request needs.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_

#include <string>

#include "speech/tts/public/tts_markup.pb.h"
#include "speech/tts/public/voice_mod.pb.h"

namespace speech {
namespace tts {

// The longest pause a request may ask for, in seconds.
constexpr float kMaxPauseSeconds = 20.0f;
// The longest one segment of speech may last: a predicted phone or state
// duration with its voice-modification factor, or a pause with its factor.
// A request whose segment lasts longer fails.
constexpr float kMaxSegmentSeconds = 60.0f;
// The most audio one utterance of a request may make (a request of the
// largest size the hosts accept makes well under an hour at any speaking
// rate the voices take). A request whose frames would last longer fails.
constexpr double kMaxRequestSeconds = 3600.0;

// The pause of `seconds` as it is spoken: above kMaxPauseSeconds (infinity
// included) kMaxPauseSeconds, not a number 0, each with a WARNING line;
// any other value as it is.
float BoundedPause(float seconds);

// Whether the pauses of `sentence`, each as BoundedPause speaks it, last
// kMaxRequestSeconds at most together. A request that asks for more fails
// before any road works on it (false, with an ERROR line): no road could
// speak it within the bound.
bool PausesWithinRequestBound(const Sentence& sentence);

// Whether `seconds` of audio stay within kMaxRequestSeconds; false with
// an ERROR line naming `stage` otherwise. The stages that emit a request's
// audio ask it of what they have emitted so far.
bool AudioWithinRequestBound(double seconds, const std::string& stage);

// `voice_mod` with every scale factor that is not finite dropped, with a
// WARNING line (the words keep their own pitch or duration); the road's own
// range of factors applies to the rest.
VoiceMod BoundedVoiceMod(const VoiceMod& voice_mod);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
