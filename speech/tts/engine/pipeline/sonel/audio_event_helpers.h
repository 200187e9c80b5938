// Helpers that put engine-core results into the pipeline's messages, for
// the synthesis stages and the vocoding stage on every audio event:
//  - 16-bit audio between a speech::sonel::Wave, a raw sample array and an
//    AudioBuffer (samples as bytes in the machine's byte order,
//    little-endian on every target, no header);
//  - what synthesis learnt about the specifications of a linguistic
//    utterance (times, a diagnostic text) copied into the module-system
//    utterance that travels in the events.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_AUDIO_EVENT_HELPERS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_AUDIO_EVENT_HELPERS_H_

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/utterance/audio_buffer.pb.h"

namespace speech {
namespace tts {

// `buffer` gets the wave's samples (two bytes each) and sample rate. A null
// wave, or one without data, gives empty samples and leaves the rate.
void WaveToAudioBuffer(const sonel::Wave* wave, AudioBuffer* buffer);

// The wave owns a copy of the buffer's samples (byte length / 2; an odd
// last byte is ignored) at the buffer's sample rate.
void AudioBufferToWave(const AudioBuffer& buffer, sonel::Wave* wave);

// `buffer` gets the first `count` samples (an empty but present field for
// a count of 0 or less, or no samples) and `sample_rate`.
void SetAudioBuffer(const short* samples, int count, int sample_rate, AudioBuffer* buffer);

// Copies into `message` what the utterance's specifications carry: with
// `copy_diagnostics` each one's feature text into `sonel1_diagnostics`,
// with `copy_timing` its "end" (when it has one) into `end`. Specification
// i of the stream fills the message's specification i (appended when
// missing; extra ones stay as they are) and is linked to the message
// phoneme of its own phoneme: `parent` is that phoneme's position, and
// each phoneme's daughter range spans its specifications (a phoneme
// without any, such as the first one with diphone units, gets none).
//
// Both flags off: nothing happens, true. False after the ERROR
// "Non-existing phoneme for specification #<i>" when specification i has
// no phoneme, or its phoneme has no counterpart in the message; the
// entries filled before stay.
bool CopySpecifications(const sonel::LinguisticUtterance& utterance, bool copy_diagnostics,
                        bool copy_timing, sonel::UtteranceP* message);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_AUDIO_EVENT_HELPERS_H_
