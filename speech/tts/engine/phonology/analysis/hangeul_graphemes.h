// speech::tts::HangeulGraphemes: Korean text to conjoining-jamo graphemes
// and back. Without symbol tables HangeulToGraphemes decomposes precomposed
// syllables arithmetically and leaves other characters alone; with them
// the jamo labels are written as the table's symbols joined by the
// separator. Composition needs the symbol tables.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_HANGEUL_GRAPHEMES_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_HANGEUL_GRAPHEMES_H_

#include <string>

#include "speech/tts/engine/phonology/analysis/label_util.h"

namespace speech {
namespace tts {

class HangeulGraphemes {
 public:
  HangeulGraphemes(bool use_symbol_tables, const nlp_fst::SymbolTable* symbols,
                   const std::string& separator)
      : use_symbol_tables_(use_symbol_tables), symbol_util_(symbols, separator) {}

  bool HangeulToGraphemes(const std::string& input, std::string* output) const;
  bool GraphemesToHangeul(const std::string& input, std::string* output) const;

 private:
  bool use_symbol_tables_;
  HangeulJamoLabelUtil jamo_util_;
  SymbolLabelUtil symbol_util_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_HANGEUL_GRAPHEMES_H_
