// Test and benchmark helper: the English front end of tools/tts_cli's
// default definition (tokenize and classify, verbalize, pronounce, then the
// engine-core conversion, the label stage and the event stage; the
// synthesizer left out) over the build's English data
// (build/data/en-US), run through the controller's C++ API.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_ENGLISH_ENGLISH_FRONT_END_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_ENGLISH_ENGLISH_FRONT_END_H_

#include <string>

#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace english_testing {

// The front end of the text-format definition at `path` alone: its stream
// "controller_events" (the synthesizer) dropped and the stream that fed it
// renamed "controller_events", so a request ends with the pronunciation
// event that carries the labelled engine-core utterance. False when the
// file does not read or has no such stream.
bool FrontEndOnly(const std::string& path, mirel::PipelineDef* front_end);

class EnglishFrontEnd {
 public:
  // Loads the front end of the definition and the data named by
  // ENGINE_SOURCE_DIR and ENGINE_BINARY_DIR (else "." for both); false when
  // that fails.
  bool Load();

  // One request for `text` (one say item): *utterance is the pipeline form
  // of the utterance of its first event; false when the request fails or
  // delivers no utterance.
  bool Run(const std::string& text, Utterance* utterance) const;

 private:
  TtsController controller_;
};

// The words of an utterance, silences left out: each word's spelling, else
// its id, separated by spaces.
std::string SpokenWords(const Utterance& utterance);

}  // namespace english_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_ENGLISH_ENGLISH_FRONT_END_H_
