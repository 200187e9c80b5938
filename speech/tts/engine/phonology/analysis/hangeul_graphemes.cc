/*
 * Both directions pass through integer labels: text becomes jamo labels in one helper and symbols
 * in the other, and GraphemesToHangeul runs the same pair in reverse.
 */
#include "speech/tts/engine/phonology/analysis/hangeul_graphemes.h"

#include <vector>

namespace speech {
namespace tts {

bool HangeulGraphemes::HangeulToGraphemes(const std::string& input, std::string* output) const {
  if (!use_symbol_tables_) {
    std::vector<int> code_points;
    nlp_fst::UTF8StringToLabels(input, &code_points);
    std::vector<int> jamo;
    for (int c : code_points) hangeul::Decompose(c, &jamo);
    nlp_fst::LabelsToUTF8String(jamo, output);
    return true;
  }
  std::vector<int> labels;
  // Unlike the branch above, which passes other characters through, jamo_util_ refuses them, so
  // "x" fails here.
  if (!jamo_util_.StringToLabels(input, &labels)) {
    LOG(ERROR) << "Failed to convert Hangeul to labels!";
    return false;
  }
  // The table must number its symbols as jamo code point minus 0x10FF.
  return symbol_util_.LabelsToString(labels, output);
}

bool HangeulGraphemes::GraphemesToHangeul(const std::string& input, std::string* output) const {
  if (!use_symbol_tables_) {
    LOG(WARNING) << "Composition of Hangeul without symbol tables " << "not implemented yet!";
    return false;
  }
  std::vector<int> labels;
  if (!symbol_util_.StringToLabels(input, &labels)) return false;
  return jamo_util_.LabelsToString(labels, output);
}

}  // namespace tts
}  // namespace speech
