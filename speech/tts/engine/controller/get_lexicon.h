// The lexicon of a controller: the one its definition loads as the global
// resource "combined_lexicon" (a "LexiconResource" entry), for code outside
// the pipeline that looks words up in the voice's lexicon.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_GET_LEXICON_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_GET_LEXICON_H_

#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace tts {

// The lexicon held by the controller's global resource "combined_lexicon"
// (owned by the controller), or null after an ERROR line: "Failed to find
// resource manager!" before a successful Init, "No lexicon found!" when no
// lexicon resource has that name.
const Lexicon* GetLexicon(const TtsController& controller);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_GET_LEXICON_H_
