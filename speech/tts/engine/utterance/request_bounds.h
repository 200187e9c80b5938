// The bounds of one request that every road shares, so that no data file
// (a model's predictions) and no request (its pauses and voice
// modification) can make a road run without end or hold more memory than
// a long request needs:
//
//   kMaxSegmentSeconds  the longest one segment of speech may last: a
//                       predicted phone or state duration, with its
//                       voice-modification factor, or a pause. A request
//                       whose segment lasts longer fails.
//   kMaxRequestSeconds  the most audio one request may make (a request of
//                       the largest size the hosts accept makes well under
//                       an hour at any speaking rate the voices take). A
//                       request whose frames would last longer fails.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_

namespace speech {
namespace tts {

constexpr float kMaxSegmentSeconds = 60.0f;
constexpr double kMaxRequestSeconds = 3600.0;

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_REQUEST_BOUNDS_H_
