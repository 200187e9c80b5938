// The homograph definitions grouped by spelling, and the helpers the
// resolvers share: the split of a context pattern and the proper-name test.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"
#include "speech/tts/engine/utterance/token.pb.h"

namespace speech {
namespace tts {

// Spelling -> copies of that spelling's definitions, in file order.
typedef std::unordered_map<std::string, std::vector<HomographDefinition>> HomographMap;

// Appends a copy of each definition, in file order, to the list under its
// spelling. Always true.
bool ExtractHomographMapFrom(const HomographDefinitions& definitions, HomographMap* map);

// The spellings of a context pattern, split at each single space. The
// pipeline drops empty pieces; the engine core keeps them, so that "a  b"
// has an empty piece between its words (which only a token or word without
// a spelling can match) and an empty pattern one empty piece.
std::vector<std::string> SplitContextPattern(const std::string& pattern, AlgorithmForm form);

// The proper-name test on tokens: a WORD, HOMOGRAPH or EXL token whose name
// has at least two bytes, the first an ASCII capital and no later one.
bool IsProperToken(const Token& token);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_HOMOGRAPH_MAP_H_
