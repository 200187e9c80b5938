#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"

namespace speech {
namespace sonel {

CompositeAudio::~CompositeAudio() = default;
AudioCollection::~AudioCollection() = default;

AudioCollection* NewCompositeAudioCollection(const CompositeAudio* caf) {
  return caf == nullptr ? nullptr : caf->NewAudioCollection();
}

}  // namespace sonel
}  // namespace speech
