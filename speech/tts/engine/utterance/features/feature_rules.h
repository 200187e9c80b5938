// Rules that the feature calculators of both utterance forms share (the
// pipeline's LinguisticFeatures and the engine core's
// speech::sonel::LinguisticFeatures): how a value joins the feature data,
// how a question is answered from the values of its navigation features,
// and the value names of prominence types.
//
// Each calculator supplies only its own way of computing one navigation
// feature; the answer rules below, their error texts and their quirks (a
// BOOL question ignores `comp`, and `bval` without a right-hand side) are
// the same for both.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURE_RULES_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURE_RULES_H_

#include <functional>
#include <string>

#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/features/linguistic_features.h"
#include "speech/tts/public/prosody.pb.h"

namespace speech {
namespace tts {

using FeatureValue = LinguisticFeatures::Val;

// Computes the value of one navigation feature; false after an ERROR line.
using FeatureValueFn =
    std::function<bool(const NavigationFeature& nf, FeatureValue* val)>;

// Appends `val` to the list of its type in `data`; any other type logs
// "Unsupported value type." and fails.
bool AppendFeatureValue(const FeatureValue& val, FeatureData* data);

// Answers `question` into *answer with `value_of` computing its navigation
// features. Sub-questions are all evaluated, also after the answer is
// settled; an unknown conjunction fails after the first one. False after an
// ERROR line (one of the question's own texts, or the feature's). The two
// calculators word one text differently: `after_lhs_type` follows the left
// type's name in "Types of features specified in nf lhs (<type>" ...
// "and rhs (<type>) are different." (") " in the pipeline, ")" in the
// engine core).
bool AnswerQuestion(const Question& question, const FeatureValueFn& value_of,
                    const char* after_lhs_type, bool* answer);

// "st", "c1", "c2" for STANDARD, CONTRASTIVE_FIRST and CONTRASTIVE_SECOND;
// "na" otherwise.
const char* ProminenceTypeCode(ProminenceType type);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURE_RULES_H_
