// The phonology of a language, read from a PhonologyDefinitions data file
// (binary or text format) of a "Phonology" resource entry and stored as a
// set-up speech::tts::Phonology, which most language resources and stages
// fetch by their `phonology_ref`. Failures: those of ProtoResourceBuilder,
// and TTS_INITIALIZATION_ERROR "Failed to initialize phonology" when the
// definitions parse but the phonology rejects them.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_PHONOLOGY_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_PHONOLOGY_RESOURCE_H_

#include <memory>

#include "base/res.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"

namespace speech {
namespace tts {

class PhonologyResource : public ProtoResource<PhonologyDefinitions> {
 public:
  typedef Phonology Value;

  // Sets up a new phonology from the definitions read (the phonology keeps
  // its own copy of them).
  Res InitImpl() override;
  // Hands the phonology out; this resource no longer owns it.
  std::unique_ptr<Phonology> TakeValue() { return std::move(phonology_); }

 private:
  std::unique_ptr<Phonology> phonology_;
};

class PhonologyResourceBuilder : public ProtoResourceBuilder<PhonologyResource> {
 public:
  PhonologyResourceBuilder() : ProtoResourceBuilder("Phonology") {}
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_PHONOLOGY_RESOURCE_H_
