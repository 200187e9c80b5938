/*
 * Groups definitions by spelling, splits context patterns and tests tokens for proper names; none
 * of the three keeps state between calls.
 */
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_map.h"

#include "strings/split.h"

namespace speech {
namespace tts {

bool ExtractHomographMapFrom(const HomographDefinitions& definitions, HomographMap* map) {
  // The map is not cleared first, so a second call with the same definitions doubles each list.
  for (const HomographDefinition& definition : definitions.definition()) {
    (*map)[definition.spelling()].push_back(definition);
  }
  return true;
}

std::vector<std::string> SplitContextPattern(const std::string& pattern, AlgorithmForm form) {
  std::vector<std::string> pieces;
  if (form == AlgorithmForm::kEngineCore) {
    SplitStringAllowEmpty(pattern, " ", &pieces);
  } else {
    SplitStringUsing(pattern, " ", &pieces);
  }
  return pieces;
}

bool IsProperToken(const Token& token) {
  if (!token.has_type() || (token.type() != Token::WORD && token.type() != Token::HOMOGRAPH &&
                            token.type() != Token::EXL)) {
    return false;
  }
  const std::string& name = token.name();
  auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (name.size() < 2 || !capital(name[0])) return false;
  // Only ASCII capitals count: "SmIth" fails at its "I", while a later accented capital passes.
  for (size_t i = 1; i < name.size(); ++i) {
    if (capital(name[i])) return false;
  }
  return true;
}

}  // namespace tts
}  // namespace speech
