// The homograph definitions grouped by spelling, and the proper-name test
// the resolvers share.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"
#include "speech/tts/engine/utterance/token.pb.h"

namespace speech {
namespace tts {

// Spelling -> copies of that spelling's definitions, in file order.
typedef std::unordered_map<std::string, std::vector<HomographDefinition>> HomographMap;

// Appends a copy of each definition, in file order, to the list under its
// spelling. Always true.
bool ExtractHomographMapFrom(const HomographDefinitions& definitions, HomographMap* map);

// The proper-name test on tokens: a WORD, HOMOGRAPH or EXL token whose name
// has at least two bytes, the first an ASCII capital and no later one.
bool IsProperToken(const Token& token);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_
