// speech::sonel::HmmLabelGenerator: writes the HMM context label, the name
// every decision-tree lookup of HMM synthesis matches its questions
// against, onto each specification item of an engine-core utterance:
//
//   ^P-C+N=/code:value:/code:value:...      (one unit of context per side)
//   <PP^P-C+N=NN>/code:value:...             ("hmm_quinphone_context")
//
// The units are the items' "name"s ("sil" beyond the utterance; diphone
// names a-b give their halves to the neighbours and "__" for "-" in the
// centre). One field follows per entry of the item's "mf" feature map
// (keys level+navigation+feature, with a side+ prefix for diphones), the
// code being the navigation prefix (p1, n1, p2, n2), the level letter
// (s, w, p, u), the feature's code from "hts_features", and "0" for the
// left half of a diphone. Fields come in key order.
//
// Parameters (top level of the map handed in): "hts_features" (feature ->
// code; "phone_defs" leaves a feature out), "unit_type" ("diphone" selects
// diphone units), "hmm_quinphone_context" (bool, default false),
// "hmm_label_layout" (AddLabels only).
#ifndef SPEECH_SONEL_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_
#define SPEECH_SONEL_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_

#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {

class HmmLabelGenerator {
 public:
  static const char kHmmLabelName[];                        // "hmm_label"
  static const char kSupraSegmentalSyllableHmmLabelName[];  // "supra_segmental_syllable_label"
  static const char kHmmFeatureStart[];                     // "/"
  static const char kHmmDelimiter[];                        // ":"
  static const char kHmmDiphoneSeparator[];                 // "__"
  static const char kHmmHashReplacer[];                     // "|"
  static const char kHmmDashReplacer[];                     // "_"
  static const char kHmmQuoteReplacer[];                    // "~"
  static const char kPatternMatchingStar[];                 // "*"
  static const char kPatternMatchingQuestion[];             // "?"

  // `text` with "#" as "|", "-" as "_", "'" as "~", and without "*" and
  // "?", so that values hold no wildcard and no context separator.
  static std::string ReplaceSpecialChars(const std::string& text);

  // Labels every specification item in order under "hmm_label". False
  // after an ERROR line for missing parameters ("hts_features is missing",
  // "unit_type is missing"), a feature without a code ("No HMM mapping
  // defined for feature \"...\"") or an item without "name" or "mf"; the
  // items before the failing one keep their labels.
  static bool AddFeaturesToUtterance(const TreeMap& params, LinguisticUtterance* utterance);

  // The synthesizer's label step: the English full-context labels
  // (english_hmm_labels.h) when "hmm_label_layout" is "HTS_TTS_ENG", else
  // AddFeaturesToUtterance.
  static bool AddLabels(const TreeMap& params, LinguisticUtterance* utterance);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_
