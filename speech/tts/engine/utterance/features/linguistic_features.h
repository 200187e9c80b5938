// LinguisticFeatures: computes, for one specification of an utterance, the
// values the acoustic models take as input, as a FeatureSet asks for them.
//
// A feature set lists navigation features (move from the specification to a
// specification, phoneme, syllable, word or phrase nearby and read a named
// feature there), custom features of the specification itself and yes/no
// questions over navigation features. CalculateFeatureSet appends, in this
// order, one value per navigation feature and per custom feature to the
// FeatureData list of the value's type, then one answer per question to
// `bool_features`.
//
// Conventions: a "sil" word has the id "sil", a "sil" phoneme the name
// "sil"; the first and last items of each level are the leading and
// trailing silences, so sentence-wide counts run over indexes 1 to n - 2.
// Phoneme classes come from the phonology set up from the language's
// definitions.
//
// Failures: every operation that cannot compute a value logs one ERROR line
// and returns false; values appended before the failure stay in the
// FeatureData. Set up once, the calculator is read-only and may be used
// from several threads on different utterances.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_LINGUISTIC_FEATURES_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_LINGUISTIC_FEATURES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/specification_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "speech/tts/public/prosody.pb.h"

namespace speech {
namespace tts {

class LinguisticFeatures {
 public:
  // The value of one feature: a type tag and one slot per type. Setting a
  // value sets the tag and its slot; the other slots keep what they held.
  struct Val {
    LinguisticFeatureValType type = BOOL;
    bool bool_value = false;
    int32_t int_value = 0;
    std::string string_value;
    float float_value = 0.0f;

    void SetBool(bool value) { type = BOOL; bool_value = value; }
    void SetInt(int32_t value) { type = INT; int_value = value; }
    void SetString(std::string value) {
      type = STRING;
      string_value = std::move(value);
    }
    void SetFloat(float value) { type = FLOAT; float_value = value; }
  };

  // A custom feature of the specification (null when navigation left the
  // specification stream).
  using CustomFeature = bool (*)(const LinguisticFeatures& features,
                                 const LinguisticStructureHelper& structure,
                                 const Specification* spec, Val* val);

  LinguisticFeatures();
  ~LinguisticFeatures();
  LinguisticFeatures(const LinguisticFeatures&) = delete;
  LinguisticFeatures& operator=(const LinguisticFeatures&) = delete;

  // Sets a new phonology up from `definitions` (its verdict is not used)
  // and registers the custom features. Always true.
  bool Setup(const PhonologyDefinitions& definitions);

  // Appends the values of `feature_set` for `spec` (an element of the
  // stream behind `spec_helper`) to `data`.
  bool CalculateFeatureSet(const Utterance* utt,
                           const SpecificationHelper& spec_helper,
                           const Specification& spec,
                           const FeatureSet& feature_set,
                           FeatureData* data) const;

  // Answers `question` for `spec` into `*answer`.
  bool CalculateQuestion(const Utterance* utt,
                         const SpecificationHelper& spec_helper,
                         const Specification& spec, const Question& question,
                         bool* answer) const;

  // Navigate with the fields of `nf` (absent numbers read 0).
  bool GetValue(const Utterance& utt, const SpecificationHelper& spec_helper,
                const Specification& spec, const NavigationFeature& nf,
                Val* val) const;

  // Moves `position` specifications from `spec`, then `s_position` items
  // within `stream` ("" or "specification", "phoneme", "syllable", "word",
  // "phrase"), climbs `dependency_parent` dependency heads (words only) and
  // reads `feature` there.
  bool Navigate(const Utterance& utt, const SpecificationHelper& spec_helper,
                const Specification& spec, const std::string& stream,
                const std::string& feature, int32_t position,
                int32_t s_position, int32_t dependency_parent,
                NavigationFeature::DiphoneDirection diphone_direction,
                Val* val) const;

  // Runs the custom feature `name` on `spec` (may be null). An unknown name
  // logs "Couldn't find definition for string feature: '<name>'".
  bool CalculateCustom(const LinguisticStructureHelper& structure,
                       const std::string& name, const Specification* spec,
                       Val* val) const;

  // "name" and "index" of the specification at `index` (`spec` null and
  // `index` -1 when absent).
  bool SpecificationFeature(const Specification* spec, int32_t index,
                            const std::string& name, Val* val) const;

  // Appends `val` to the list of its type.
  bool SetData(const Val& val, FeatureData* data) const;

  // The catalogue of each level. `index` is the navigated index and the
  // item is null when it lies outside its list.
  bool PhonemeFeature(const Utterance& utt, int32_t index,
                      const Phoneme* phoneme, const std::string& name,
                      Val* val) const;
  bool SyllableFeature(const Utterance& utt, int32_t index,
                       const Syllable* syllable, const std::string& name,
                       Val* val) const;
  bool WordFeature(const Utterance& utt, int32_t index, const Word* word,
                   const std::string& name, Val* val) const;
  // `word` is the first word of the phrase, or null.
  bool PhraseFeature(const LinguisticStructureHelper& structure,
                     const Word* word, const std::string& name,
                     Val* val) const;

  // The phonology (empty until Setup).
  const Phonology& phonology() const { return *phonology_; }

 private:
  std::map<std::string, CustomFeature> custom_features_;
  std::unique_ptr<Phonology> phonology_;
};

// The enumeration name of `type` ("UNKNOWN", "WH_QUESTION", ...); empty for
// a value outside the enumeration.
std::string IntonationTypeToString(IntonationType type);
// "WH_Q" for WH_QUESTION; "NON_Q" for UNKNOWN, FULL_STATEMENT,
// ELLIPTICAL_STATEMENT and COMMAND; "OTHER_Q" otherwise.
std::string IntonationTypeToStringBroadClass(IntonationType type);

// Nearly-equal floats for questions: relative tolerance 2^-18, absolute
// near zero; infinities and NaN equal only themselves (NaN nothing).
bool FloatsNearlyEqual(float a, float b);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_LINGUISTIC_FEATURES_H_
