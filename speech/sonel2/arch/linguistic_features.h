// speech::sonel::LinguisticFeatures: the feature values of one
// specification of a module-system utterance, as a FeatureSet asks for them
// (the engine core's twin of speech::tts::LinguisticFeatures, whose value
// record, question rules and value append it shares).
//
// A navigation feature moves `position` specifications from the
// specification, then `s_position` items within a level (specification,
// phoneme, syllable, word, phrase) and reads a named feature there; a custom
// feature is one of fifteen whole-context computations; a question tests one
// or two navigation values. CalculateFeatureSet appends the values of the
// navigation features, then of the custom features, to the FeatureData list
// of each value's type, then one answer per question to `bool_features`.
//
// Module-system conventions: items are tied by `parent`, `first_daughter`
// and `last_daughter`, and an unset link reads 0; a link that leads outside
// its level is treated as no item. A silence word has the id "sil"; phrases
// are the stretches of words between silence words.
//
// Failures log one line at error level through the engine-core logger and
// return false; values appended before a failure stay in the FeatureData.
// Set up once, the object is only read and may serve several utterances.
#ifndef SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_H_
#define SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_H_

#include <map>
#include <memory>
#include <string>

#include "speech/sonel2/arch/item.pb.h"
#include "speech/sonel2/arch/utterance.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/features/linguistic_features.h"

namespace speech {
namespace sonel {

class LinguisticFeatures {
 public:
  // The value of one feature: a type tag and one slot per type; setting a
  // value sets the tag and its slot, the other slots keep what they held.
  using Val = tts::LinguisticFeatures::Val;

  // A custom feature of the specification (null when navigation left the
  // specification stream).
  using CustomFeature = bool (*)(const LinguisticFeatures& features,
                                 const Utterance* utt,
                                 const sonel::Specification* spec, Val* val);

  LinguisticFeatures();
  ~LinguisticFeatures();
  LinguisticFeatures(const LinguisticFeatures&) = delete;
  LinguisticFeatures& operator=(const LinguisticFeatures&) = delete;

  // Sets the phonology up from `definitions` and registers the custom
  // features; returns the phonology's verdict.
  bool Setup(const tts::PhonologyDefinitions& definitions);

  // Appends the values of `feature_set` for `spec`, a specification of
  // `utt`, to `data` (not cleared first).
  bool CalculateFeatureSet(const Utterance* utt,
                           const sonel::Specification& spec,
                           const tts::FeatureSet& feature_set,
                           tts::FeatureData* data) const;

  // Answers `question` for `spec` into *answer.
  bool CalculateQuestion(const Utterance* utt,
                         const sonel::Specification& spec,
                         const tts::Question& question, bool* answer) const;

  // Navigate with the fields of `nf` (absent numbers read 0).
  bool GetValue(const Utterance& utt, const sonel::Specification& spec,
                const tts::NavigationFeature& nf, Val* val) const;

  // Moves `position` specifications from `spec` (one more to the left, and
  // its phoneme one lower, with DIPHONE_LEFT), then `s_position` items in
  // `stream` ("" or "specification", "phoneme", "syllable", "word",
  // "phrase"), climbs at most `dependency_parent` dependency heads (words)
  // and reads `feature` there.
  bool Navigate(const Utterance& utt, const sonel::Specification& spec,
                const std::string& stream, const std::string& feature,
                int position, int s_position, int dependency_parent,
                tts::NavigationFeature::DiphoneDirection direction,
                Val* val) const;

  // Runs the custom feature `name` on `spec`; an unknown name logs
  // "Couldn't find definition for string feature: '<name>'".
  bool CalculateCustom(const Utterance* utt, const std::string& name,
                       const sonel::Specification& spec, Val* val) const;

  // Appends `val` to the list of its type.
  bool SetData(const Val& val, tts::FeatureData* data) const;

  // The highest value of the phonology class `name` ("poa", "manner",
  // "height", "position", "length"); 0 after an error for any other name.
  static int MaxValue(const std::string& name);

  // The catalogue of each level: `index` is the navigated index and the
  // item is null when it lies outside its level. A name the level does not
  // define fails.
  bool SpecificationFeature(int index, const sonel::Specification* spec,
                            const std::string& name, Val* val) const;
  bool PhonemeFeature(const Utterance* utt, int index,
                      const sonel::Phoneme* phoneme, const std::string& name,
                      Val* val) const;
  bool SyllableFeature(const Utterance* utt, int index,
                       const sonel::Syllable* syllable,
                       const std::string& name, Val* val) const;
  bool WordFeature(const Utterance* utt, int index, const sonel::Word* word,
                   const std::string& name, Val* val) const;
  // `word` is the first word of a phrase, a silence word, or null.
  bool PhraseFeature(const Utterance* utt, const sonel::Word* word,
                     const std::string& name, Val* val) const;

  const tts::Phonology& phonology() const { return *phonology_; }

 private:
  // Navigate and CalculateQuestion from the specification at `spec_index`.
  bool NavigateAt(const Utterance& utt, int spec_index,
                  const std::string& stream, const std::string& feature,
                  int position, int s_position, int dependency_parent,
                  tts::NavigationFeature::DiphoneDirection direction,
                  Val* val) const;
  bool QuestionAt(const Utterance& utt, int spec_index,
                  const tts::Question& question, bool* answer) const;
  bool PhraseFeatureAt(const Utterance& utt, int index, const std::string& name,
                       Val* val) const;

  std::map<std::string, CustomFeature> custom_features_;
  std::unique_ptr<tts::Phonology> phonology_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL2_ARCH_LINGUISTIC_FEATURES_H_
