// speech::sonel::CompositeAudio: the voice's composite audio file (every
// recording of a unit-selection voice in one file, with an index of where
// each lies); speech::sonel::AudioCollection: the unit-audio reader made
// over one composite audio file. The concrete file format and reader
// derive from these; both are only read once loaded.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class AudioCollection;

class CompositeAudio {
 public:
  CompositeAudio() = default;
  virtual ~CompositeAudio();
  CompositeAudio(const CompositeAudio&) = delete;
  CompositeAudio& operator=(const CompositeAudio&) = delete;

  // Reads the index of the file from its start.
  virtual bool LoadIndex(tts::FileResource* file) = 0;
  // The sample rate of the recordings.
  virtual int sample_rate() const = 0;
  // A new reader over this file, owned by the caller; null on failure.
  virtual AudioCollection* NewAudioCollection() const = 0;
};

class AudioCollection {
 public:
  AudioCollection() = default;
  virtual ~AudioCollection();
  AudioCollection(const AudioCollection&) = delete;
  AudioCollection& operator=(const AudioCollection&) = delete;
};

// The unit-audio reader of `caf` (owned by the caller), or null.
AudioCollection* NewCompositeAudioCollection(const CompositeAudio* caf);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_COMPOSITE_AUDIO_H_
