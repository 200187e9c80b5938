// The builders of roman-numeral classification:
// - "RomanNumeralContextWordsResourceBuilder" (a definition's class
//   "RomanNumeralContextWords"): a RomanNumeralContextWords message read from
//   the entry's DataSourceParams file (binary or text format), stored as it
//   is; failures those of ProtoResourceBuilder.
// - "ClassifyRomanNumeralsResourceBuilder" (class "ClassifyRomanNumerals"):
//   one ClassifyRomanNumerals over the context words under
//   roman_numeral_context_words_ref and the GrmManager under grm_far_ref,
//   fetched in that order; the first failed fetch is returned unchanged, a
//   failed initialisation is TTS_INITIALIZATION_ERROR "Failed to initialize
//   roman numerals".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_RESOURCE_BUILDERS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_RESOURCE_BUILDERS_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/base/roman_numeral_context_words.pb.h"
#include "speech/tts/engine/textnorm/roman_numerals/classify_roman_numerals.h"

namespace speech {
namespace tts {

class RomanNumeralContextWordsResource : public ProtoResource<RomanNumeralContextWords> {};

class RomanNumeralContextWordsResourceBuilder
    : public ProtoResourceBuilder<RomanNumeralContextWordsResource> {
 public:
  RomanNumeralContextWordsResourceBuilder() : ProtoResourceBuilder("RomanNumeralContextWords") {}
};

class ClassifyRomanNumeralsResourceBuilder
    : public CompoundResource<ClassifyRomanNumeralsResourceBuilder, ResourceReferenceParams,
                              ClassifyRomanNumerals> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<ClassifyRomanNumerals>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_CLASSIFY_ROMAN_NUMERALS_RESOURCE_BUILDERS_H_
