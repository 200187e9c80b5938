// HmmLabelGenerator: gives every specification of a pipeline utterance its
// HMM model name, the label that the voice's decision trees classify:
//
//   ^P-C+N=/code:value:/code:value:...
//
// (with two units on each side "<PP^P-C+N=NN>" instead of the context part)
// where the units come from the specifications' names and one field per
// feature of the voice's HmmFeatures holds that feature's value from the
// specification's computed feature data. The feature data are computed
// beforehand with the FeatureSet that ToFeatureSet makes.
//
// Both utterance forms are labelled: the pipeline's specifications of one
// type, and the module-system utterance's specification stream (where
// supra-segmental labels also go to the syllables).
//
// This generator differs on purpose from the engine core's label maker: the
// right neighbour N is the part after the last '-' of its name, and a
// "stress" value of -1 is written "sil".
#ifndef SPEECH_TTS_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_
#define SPEECH_TTS_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_

#include <string>
#include <vector>

#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/hmm/labels/hmm_features.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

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

  // The feature set that computes the values the labels need: the unit
  // type, then every feature's navigation feature and custom name in order.
  // Always true.
  static bool ToFeatureSet(const HmmFeatures& hmm_features, FeatureSet* feature_set);

  // Labels every specification of `type` in order: its model name, or with
  // a supra-segmental feature set the supra-segmental model name of the
  // specifications whose phoneme is a vowel or "sil". False after an ERROR
  // line at the first specification that cannot be labelled; the ones
  // before it keep their labels.
  static bool Add(const HmmFeatures& hmm_features, Specification::Type type,
                  Utterance* utterance);
  // The same on a module-system utterance, from each specification's `f`.
  // A supra-segmental label goes to the specification and to its
  // syllable; otherwise the label is the model name and the syllable's
  // supra-segmental model name, when it has one, is copied to the
  // specification.
  static bool Add(const HmmFeatures& hmm_features, sonel::Utterance* utterance);

  // `text` with "#" as "|", "-" as "_", "'" as "~", and without "*" and
  // "?", so that values hold no wildcard and no context separator.
  static std::string ReplaceSpecialChars(const std::string& text);

  // The label of the specification at `spec_pos` among `names`, from its
  // feature data. False after an ERROR line.
  static bool AddNameAndContextualFeatures(int spec_pos, const std::vector<std::string>& names,
                                           const HmmFeatures& hmm_features,
                                           const FeatureData& feature_data,
                                           std::string* hmm_name);
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_HMM_LABELS_HMM_LABEL_GENERATOR_H_
